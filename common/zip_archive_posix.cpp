/*
 * POSIX versions of the file helpers, using fopen and the off_t-wide fseeko and ftello.
 */
#include <sys/types.h>

#include <limits>

#include "common/zip_archive.h"

namespace tallivo {

std::FILE* OpenFileToRead(const std::filesystem::path& path) {
    return std::fopen(path.c_str(), "rb");
}

bool SeekFileTo(std::FILE* file, std::uint64_t offset, int origin) {
    // An offset beyond off_t's range is refused before the cast could turn it negative.
    return offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
           ::fseeko(file, static_cast<off_t>(offset), origin) == 0;
}

std::int64_t FileOffset(std::FILE* file) {
    return ::ftello(file);
}

}  // namespace tallivo
