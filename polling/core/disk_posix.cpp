// The disk on Linux and other POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <vector>

#include "polling/core/disk.h"
#include "polling/core/disk_platform.h"

namespace tallivo {

using disk_platform::LinkRefused;
using disk_platform::Tell;

namespace {

std::error_code LastError() {
    return std::error_code(errno, std::generic_category());
}

int OpenRetrying(const char* path, int flags, mode_t permissions = 0666) {
    int descriptor;
    do {
        descriptor = ::open(path, flags, permissions);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

bool Sync(int descriptor) {
    int result;
    do {
        result = ::fsync(descriptor);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// O_NONBLOCK keeps a pipe or a device under the name from holding an open for ever (a FIFO
// without a reader); O_NOCTTY keeps a terminal from becoming ours. Neither changes a regular file.
constexpr int kNeverWaits = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

int OpenNotFollowing(const std::string& path, int flags, Links links, std::error_code& error) {
    const int descriptor =
        OpenRetrying(path.c_str(), flags | kNeverWaits | (links == Links::Refuse ? O_NOFOLLOW : 0));
    if (descriptor < 0) error = links == Links::Refuse && errno == ELOOP ? LinkRefused() : LastError();
    return descriptor;
}

// Writes to a regular file wait for the disk as usual once it proved to be one.
bool ClearNonBlocking(int descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFL);
    return flags >= 0 && ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// The descriptor when it is a regular file, ready to write; otherwise -1 with errno set, closed.
int RegularOrClosed(int descriptor) {
    if (descriptor < 0) return descriptor;
    struct stat status;
    int why = 0;
    if (::fstat(descriptor, &status) != 0)
        why = errno;
    else if (!S_ISREG(status.st_mode))
        why = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    else if (!ClearNonBlocking(descriptor))
        why = errno;
    if (why == 0) return descriptor;
    ::close(descriptor);
    errno = why;
    return -1;
}

std::error_code NotARegularFile(mode_t mode) {
    return S_ISLNK(mode)   ? LinkRefused()
           : S_ISDIR(mode) ? std::make_error_code(std::errc::is_a_directory)
                           : std::make_error_code(std::errc::invalid_argument);
}

}  // namespace

namespace disk_platform {

int OpenForWriting(const std::string& path, OpenMode mode) {
    // O_TRUNC leaves anything but a regular file as it is.
    const int flags = O_WRONLY | O_CREAT | kNeverWaits |
                      (mode == OpenMode::Create   ? O_TRUNC
                       : mode == OpenMode::Append ? O_APPEND
                                                  : O_EXCL);
    return RegularOrClosed(::open(path.c_str(), flags, 0666));
}

int OpenForAppending(const std::string& path) {
    // O_APPEND: every write lands at the end, whatever else happened to the file meanwhile.
    return RegularOrClosed(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | kNeverWaits, 0666));
}

long long WriteSome(int descriptor, const char* bytes, std::size_t size) {
    return static_cast<long long>(::write(descriptor, bytes, size));
}

long long EndOfOwnWrite(int descriptor) {
    // A write leaves the position where it ended, with O_APPEND too; one that failed leaves it.
    const off_t own = ::lseek(descriptor, 0, SEEK_CUR);
    struct stat status;
    if (own < 0 || ::fstat(descriptor, &status) != 0 || status.st_size != own) return -1;
    return static_cast<long long>(own);
}

bool CutTo(int descriptor, long long size) {
    return ::ftruncate(descriptor, static_cast<off_t>(size)) == 0;
}

bool SyncDescriptor(int descriptor) {
    return Sync(descriptor);
}

int CloseDescriptor(int descriptor) {
    return ::close(descriptor);
}

bool IsFolder(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool Skip(std::FILE* file, std::uint64_t bytes) {
    return ::fseeko(file, static_cast<off_t>(bytes), SEEK_CUR) == 0;
}

int OpenRegular(const std::string& path, FileAccess access, Links links, std::error_code& error) {
    // Emptying waits until the name proved to be a regular file.
    const int flags = access == FileAccess::Read     ? O_RDONLY
                      : access == FileAccess::Create ? O_WRONLY | O_CREAT
                                                     : O_WRONLY | O_CREAT | O_APPEND;
    const int descriptor = OpenNotFollowing(path, flags, links, error);
    if (descriptor < 0) return -1;
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        error = LastError();
    else if (!S_ISREG(status.st_mode))
        error = NotARegularFile(status.st_mode);
    else if (!ClearNonBlocking(descriptor))
        error = LastError();
    if (!error) return descriptor;
    ::close(descriptor);
    return -1;
}

std::optional<std::uint64_t> SizeOf(int descriptor) {
    struct stat status;
    if (::fstat(descriptor, &status) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

// Nothing to make the run's own here: no write access is needed to flush or, at the end, remove.
int OpenOwnToFlush(const std::string& path, std::error_code& error) {
    return OpenRegular(path, FileAccess::Read, Links::Refuse, error);
}

std::error_code Empty(int descriptor) {
    return ::ftruncate(descriptor, 0) == 0 ? std::error_code() : LastError();
}

std::FILE* StreamOf(int descriptor, const char* mode) {
    return ::fdopen(descriptor, mode);
}

bool CreateMarker(const std::string& path, std::error_code& error) {
    // Without O_TRUNC: a file planted under the name keeps every byte.
    const int descriptor = OpenNotFollowing(path, O_RDONLY | O_CREAT, Links::Refuse, error);
    if (descriptor < 0) return false;
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        error = LastError();
    else if (!S_ISREG(status.st_mode))
        error = NotARegularFile(status.st_mode);
    else if (status.st_nlink > 1)
        error = std::make_error_code(std::errc::too_many_links);
    ::close(descriptor);
    return !error;
}

std::optional<std::uintmax_t> SizeOfRegularFile(const std::string& path, Links links,
                                                std::error_code& error) {
    struct stat status;
    if ((links == Links::Refuse ? ::lstat(path.c_str(), &status) : ::stat(path.c_str(), &status)) != 0) {
        error = LastError();
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        error = NotARegularFile(status.st_mode);
        return std::nullopt;
    }
    return static_cast<std::uintmax_t>(status.st_size);
}

WriteStatus Truncate(const std::string& path, std::uint64_t size) {
    if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0) return ClassifyLastFileError();
    return WriteStatus::Ok;
}

bool ClearReadOnlyAttribute(const std::string& /*path*/, std::error_code& /*error*/) {
    return true;
}

WriteStatus Flush(const std::string& path, Links links) {
    std::error_code error;
    const int descriptor = OpenNotFollowing(path, O_RDONLY, links, error);
    if (descriptor < 0)
        return error == std::errc::permission_denied ? WriteStatus::Busy : WriteStatus::Failed;
    const bool synced = Sync(descriptor);
    const WriteStatus status = synced ? WriteStatus::Ok : ClassifyLastFileError();
    ::close(descriptor);
    return status;
}

bool SyncFolder(const std::string& folder) {
    const std::string name = folder.empty() ? "." : folder;
    const int descriptor = OpenRetrying(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return false;
    const bool synced = Sync(descriptor);
    ::close(descriptor);
    return synced;
}

bool Remove(const std::string& path, std::error_code& error) {
    // unlink() never follows a link, so one planted since the check goes, not its target.
    if (::unlink(path.c_str()) == 0) return true;
    error = LastError();
    return false;
}

bool RemoveFolderWithFiles(const std::string& path, std::error_code& error) {
    // Without its closing separator: lstat and open would go through a link under the name.
    const std::string folder = path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    // Its files are removed through this descriptor, so whatever becomes of the folder's name
    // meanwhile, nothing outside it is reached.
    const int descriptor = OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        error = errno == ELOOP ? LinkRefused() : LastError();
        return false;
    }
    if (!OwnsPrivateFolder(descriptor)) {
        error = std::make_error_code(std::errc::permission_denied);
        ::close(descriptor);
        return false;
    }
    DIR* entries = ::fdopendir(descriptor);
    if (entries == nullptr) {
        error = LastError();
        ::close(descriptor);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    for (const std::string& name : names) {
        // Without AT_REMOVEDIR a folder in it stays, and a link goes as a name.
        if (::unlinkat(::dirfd(entries), name.c_str(), 0) == 0)
            Tell(DiskStep::Unlink, path + name);
        else if (!error)
            error = LastError();
    }
    ::closedir(entries);
    if (error) return false;
    if (::rmdir(folder.c_str()) != 0) {
        error = LastError();
        return false;
    }
    return true;
}

Moved MoveNoReplace(const std::string& from, const std::string& to, std::error_code& error) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    // One step: a power cut leaves the old name or the new one, never both.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return Moved::InOneStep;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        error = LastError();
        return Moved::Not;
    }
#endif
    // A second link refuses an existing name; rename() would replace it. link() makes the new
    // name for the entry itself, never for what a link points at. A start that finds both
    // names on one file removes the old one.
    if (::link(from.c_str(), to.c_str()) == 0) {
        Tell(DiskStep::Link, from, to);
        if (::unlink(from.c_str()) == 0) {
            Tell(DiskStep::Unlink, from);
            return Moved::ThroughASecondName;
        }
        error = LastError();
        if (::unlink(to.c_str()) == 0) Tell(DiskStep::Unlink, to);  // the data is still under its old name
        return Moved::Not;
    }
    const int linkError = errno;
    if (linkError != EPERM && linkError != ENOTSUP && linkError != EOPNOTSUPP && linkError != ENOSYS) {
        error = std::error_code(linkError, std::generic_category());
        return Moved::Not;
    }
    // A file system without hard links (or a folder in the way): checked, then renamed.
    struct stat status;
    if (::lstat(to.c_str(), &status) == 0) {
        error = std::make_error_code(std::errc::file_exists);
        return Moved::Not;
    }
    return Move(from, to, error) ? Moved::InOneStep : Moved::Not;
}

bool Move(const std::string& from, const std::string& to, std::error_code& error) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    error = LastError();
    return false;
}

}  // namespace disk_platform

bool IsLink(const std::string& path) {
    struct stat status;
    return !path.empty() && ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool RegularFileStands(const std::string& path) {
    struct stat status;
    return !path.empty() && ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool SeekFile(std::FILE* file, std::uint64_t offset) {
    return offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
           ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::error_code MarkerRefusal(const std::string& path) {
    struct stat status;
    if (path.empty() || ::lstat(path.c_str(), &status) != 0) return {};
    if (!S_ISREG(status.st_mode)) return NotARegularFile(status.st_mode);
    if (status.st_nlink > 1) return std::make_error_code(std::errc::too_many_links);
    return {};
}

WriteStatus ClassifyLastFileError() {
    return ClassifyFileError(errno);
}

}  // namespace tallivo
