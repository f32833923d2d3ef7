// Small files on Linux and other POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/regular_file.h"

namespace tallivo {

namespace {

// O_NONBLOCK: a pipe without a writer (or, to write, a reader) would hold the open for ever.
// A regular file is opened as usual, and emptied only once it proved to be one.
int OpenRegular(const std::filesystem::path& path, int flags) {
    int descriptor;
    do {
        descriptor = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return -1;
    struct stat status;
    const int mode = ::fcntl(descriptor, F_GETFL);
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && mode >= 0 &&
        ::fcntl(descriptor, F_SETFL, mode & ~O_NONBLOCK) == 0)
        return descriptor;
    ::close(descriptor);
    return -1;
}

}  // namespace

std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, std::size_t limit) {
    const int descriptor = OpenRegular(path, O_RDONLY);
    if (descriptor < 0) return std::nullopt;
    std::optional<std::string> bytes(std::in_place);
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

bool WriteRegularFile(const std::filesystem::path& path, std::string_view bytes) {
    const int descriptor = OpenRegular(path, O_WRONLY | O_CREAT);
    if (descriptor < 0) return false;
    bool written = ::ftruncate(descriptor, 0) == 0;
    while (written && !bytes.empty()) {
        const ssize_t put = ::write(descriptor, bytes.data(), bytes.size());
        if (put > 0)
            bytes.remove_prefix(static_cast<std::size_t>(put));
        else if (put == 0 || errno != EINTR)
            written = false;
    }
    // A full disk or a network drive may show only at the close.
    return ::close(descriptor) == 0 && written;
}

}  // namespace tallivo
