#include <limits>

#include "common/zip_archive.h"

namespace tallivo {

// The name as the wide characters it already is: no code page on the way to the system.
std::FILE* OpenFileToRead(const std::filesystem::path& path) {
    return _wfopen(path.c_str(), L"rb");
}

bool SeekFileTo(std::FILE* file, std::uint64_t offset, int origin) {
    return offset <= static_cast<std::uint64_t>(std::numeric_limits<long long>::max()) &&
           _fseeki64(file, static_cast<long long>(offset), origin) == 0;
}

std::int64_t FileOffset(std::FILE* file) {
    return _ftelli64(file);
}

}  // namespace tallivo
