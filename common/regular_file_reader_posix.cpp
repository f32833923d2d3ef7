// Reads without waiting on a pipe or a device on Linux and other POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/regular_file_reader.h"

namespace tallivo {

std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, std::size_t limit) {
    int descriptor;
    // O_NONBLOCK: a pipe without a writer would hold the open for ever. A regular file reads as usual.
    do {
        descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return std::nullopt;
    struct stat status;
    std::optional<std::string> bytes;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) bytes.emplace();
    char chunk[65536];
    while (bytes && bytes->size() < limit) {
        const ssize_t got = ::read(descriptor, chunk, std::min(sizeof chunk, limit - bytes->size()));
        if (got == 0) break;
        if (got > 0)
            bytes->append(chunk, static_cast<std::size_t>(got));
        else if (errno != EINTR)
            bytes.reset();
    }
    ::close(descriptor);
    return bytes;
}

}  // namespace tallivo
