/*
 * Wraps the file operations of the polling code. Each one first refuses empty names and names
 * holding a NUL, then does the platform work through disk_platform. Every change it makes is
 * reported to a watcher set by WatchDisk, which can also switch flushing off and make reads of a
 * path fail from a set offset. Writes go straight to descriptors, and a record written only in
 * part is cut back. AppendFile keeps one descriptor open across records, and DiskReader reads
 * without stdio buffering. TakenOverFile records a file's identity, so that its later rename moves
 * only that same file.
 */
#include "polling/core/disk.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <thread>
#include <utility>

#include "common/code_page.h"
#include "polling/core/disk_platform.h"

namespace tallivo {

namespace {

// When null, no change is reported, flushes really sync and reads never fail on purpose.
DiskWatcher* watcher = nullptr;
HoldWait holdWait;
// How long WaitOutHold keeps waiting, set together with its hook by SetHoldWait.
std::chrono::milliseconds holdLimit = kBriefHold;
constexpr std::chrono::milliseconds kHoldStep{50};

// Large enough for any record; keeps each write call within what every platform accepts.
constexpr std::size_t kMaxChunk = 1 << 30;

// A write that stopped part way (disk full, file size limit) leaves the start of a record
// behind; cut the file back to where this call began so a failed record leaves no trace.
// The start is worked out only then, from the end, so a record costs no extra system call.
// Bytes another program appended after the part are not ours to cut: the part then stays.
void TakeBackPartialWrite(const std::string& path, int descriptor, std::size_t writtenSoFar) {
    const int savedError = errno;  // the caller reports the write's error, not this one
    const long long end = disk_platform::EndOfOwnWrite(descriptor);
    // With this descriptor's own writes ending at 1000 and 300 bytes of the record written, the
    // file is cut back to 700; a negative end or start leaves it as it is.
    const long long start = end - static_cast<long long>(writtenSoFar);
    if (end >= 0 && start >= 0 && disk_platform::CutTo(descriptor, start))
        disk_platform::Tell(DiskStep::Truncate, path, {}, {}, static_cast<std::uint64_t>(start));
    errno = savedError;
}

const char* StdioMode(FileAccess access) {
    switch (access) {
        case FileAccess::Read:
            return "rb";
        case FileAccess::Create:
            return "wb";
        case FileAccess::Append:
            break;
    }
    return "ab";
}

}  // namespace

std::optional<std::string> MakePrivateFolder(const std::string& folder, const std::string& prefix,
                                             std::error_code& error) {
    // Six characters out of 36 give 36^6, about 2.2 billion names; after 100 taken names nothing
    // is returned, and the error still says the file exists.
    constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int kRandomLetters = 6;
    constexpr int kTries = 100;
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    // A name someone made in advance is only a name taken: another is drawn.
    for (int attempt = 0; attempt < kTries; ++attempt) {
        std::string path = folder + prefix;
        for (int i = 0; i < kRandomLetters; ++i) path += kLetters[pick(random)];
        if (!disk_platform::UsableName(path, error)) return std::nullopt;
        if (disk_platform::MakeOwnerOnlyFolder(path, error))
            return path + static_cast<char>(std::filesystem::path::preferred_separator);
        // Any error other than a name already taken ends the search at once.
        if (error != std::errc::file_exists) return std::nullopt;
    }
    return std::nullopt;
}

bool ReparseTagNamesAnotherFile(std::uint32_t tag) {
    constexpr std::uint32_t kNameSurrogate = 0x20000000;  // Windows' IsReparseTagNameSurrogate
    return (tag & kNameSurrogate) != 0;
}

void SetHoldWait(HoldWait wait, std::chrono::milliseconds limit) {
    holdWait = std::move(wait);
    holdLimit = limit;
}

namespace disk_platform {

// Returns false once the limit has passed since `since`, which tells the caller to stop retrying;
// otherwise it waits one 50 ms step, through the hook if one is set, and returns the hook's
// answer.
bool WaitOutHold(std::chrono::steady_clock::time_point since) {
    if (std::chrono::steady_clock::now() - since >= holdLimit) return false;
    if (holdWait) return holdWait(kHoldStep);
    std::this_thread::sleep_for(kHoldStep);
    return true;
}

void Tell(DiskStep step, const std::string& path, const std::string& target, std::string_view bytes,
          std::uint64_t size) {
    if (watcher == nullptr) return;
    DiskChange change{step, path, target, bytes, size};
    watcher->changed(change);
}

// Without a watcher flushing is always on; when a watcher turns it off, the flush functions below
// report success without syncing.
bool FlushesOn() {
    return watcher == nullptr || watcher->flushes();
}

bool UsableName(const std::string& path, std::error_code& error) {
    // Such a path cannot be handed to the system, so it is refused as "no such file" before any
    // call.
    if (!path.empty() && path.find('\0') == std::string::npos) return true;
    error = std::make_error_code(std::errc::no_such_file_or_directory);
    return false;
}

std::error_code LinkRefused() {
    return std::make_error_code(std::errc::too_many_symbolic_link_levels);
}

// The path itself must not be a link: a link is refused with the "too many link levels" error.
bool UsableUnlinkedName(const std::string& path, std::error_code& error) {
    if (!UsableName(path, error)) return false;
    if (!IsLink(path)) return true;
    error = LinkRefused();
    return false;
}

}  // namespace disk_platform

void WatchDisk(DiskWatcher* newWatcher) {
    watcher = newWatcher;
}

// The watcher sees a file written by other means as a create followed by one write of its whole
// current contents, read into memory. A link is not opened and yields an empty write, and without
// a watcher nothing is read.
void TellWrittenElsewhere(const std::string& path) {
    if (watcher == nullptr) return;
    DiskReader in(path, Links::Refuse);
    std::string bytes;
    char buffer[65536];
    for (std::size_t got; (got = in.read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
    disk_platform::Tell(DiskStep::Create, path, "", "", 0);
    disk_platform::Tell(DiskStep::Write, path, "", bytes, 0);
}

bool PathExists(const std::string& path) {
    if (path.empty()) return false;
    std::error_code error;
    // symlink_status does not follow links, so a dangling link still counts as existing; any error
    // counts as missing.
    const auto status = std::filesystem::symlink_status(PathFromBytes(path), error);
    return !error && std::filesystem::exists(status);
}

bool SpecialFileStands(const std::string& path) {
    if (path.empty()) return false;
    std::error_code error;
    // This one follows links and is true only for something that is neither a regular file nor a
    // folder, such as a pipe or a device.
    const auto status = std::filesystem::status(PathFromBytes(path), error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
           !std::filesystem::is_directory(status);
}

bool ProbeFile(const std::string& path, Links links) {
    std::error_code error;
    std::FILE* file = OpenRegularFile(path, FileAccess::Read, links, error);
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

std::FILE* OpenRegularFile(const std::string& path, FileAccess access, Links links, std::error_code& error) {
    error.clear();
    if (!disk_platform::UsableName(path, error)) return nullptr;
    const int descriptor = disk_platform::OpenRegular(path, access, links, error);
    if (descriptor < 0) return nullptr;
    if (access != FileAccess::Read) disk_platform::Tell(DiskStep::Create, path);
    // A file opened to be created is emptied after the open; if emptying fails, the descriptor is
    // closed and nothing is returned.
    if (access == FileAccess::Create) {
        error = disk_platform::Empty(descriptor);
        if (error) {
            disk_platform::CloseDescriptor(descriptor);
            return nullptr;
        }
        disk_platform::Tell(DiskStep::Truncate, path);
    }
    std::FILE* file = disk_platform::StreamOf(descriptor, StdioMode(access));
    if (file == nullptr) {
        error = std::error_code(errno, std::generic_category());
        disk_platform::CloseDescriptor(descriptor);
    }
    return file;
}

bool CreateMarkerFile(const std::string& path, std::error_code& error) {
    error.clear();
    if (!disk_platform::UsableName(path, error) || !disk_platform::CreateMarker(path, error)) return false;
    disk_platform::Tell(DiskStep::Create, path);
    return true;
}

std::optional<std::uintmax_t> RegularFileSize(const std::string& path, std::error_code& error, Links links) {
    error.clear();
    if (!disk_platform::UsableName(path, error)) return std::nullopt;
    return disk_platform::SizeOfRegularFile(path, links, error);
}

WriteStatus TruncateFile(const std::string& path, std::uint64_t size) {
    std::error_code error;
    if (!disk_platform::UsableName(path, error)) return WriteStatus::Failed;
    const WriteStatus status = disk_platform::Truncate(path, size);
    if (status == WriteStatus::Ok) disk_platform::Tell(DiskStep::Truncate, path, {}, {}, size);
    return status;
}

bool ClearReadOnly(const std::string& path, std::error_code& error) {
    error.clear();
    return disk_platform::UsableName(path, error) && disk_platform::ClearReadOnlyAttribute(path, error);
}

WriteStatus FlushFile(const std::string& path, Links links) {
    if (!disk_platform::FlushesOn()) return WriteStatus::Ok;
    std::error_code error;
    if (!disk_platform::UsableName(path, error)) return WriteStatus::Failed;
    const WriteStatus status = disk_platform::Flush(path, links);
    if (status == WriteStatus::Ok) disk_platform::Tell(DiskStep::Flush, path);
    return status;
}

bool FlushFolder(const std::string& folder) {
    if (!disk_platform::FlushesOn()) return true;
    if (!disk_platform::SyncFolder(folder)) return false;
    disk_platform::Tell(DiskStep::FlushFolder, folder);
    return true;
}

bool RemoveFile(const std::string& path, std::error_code& error) {
    error.clear();
    if (!disk_platform::UsableUnlinkedName(path, error) || !disk_platform::Remove(path, error)) return false;
    disk_platform::Tell(DiskStep::Unlink, path);
    return true;
}

bool RemovePrivateFolder(const std::string& path, std::error_code& error) {
    error.clear();
    return disk_platform::UsableName(path, error) && disk_platform::RemoveFolderWithFiles(path, error);
}

namespace {

// Only a move done in one step is reported, but every outcome other than Not counts as success.
bool MoveNoReplaceTold(const std::string& from, const std::string& to, std::error_code& error) {
    const disk_platform::Moved moved = disk_platform::MoveNoReplace(from, to, error);
    if (moved == disk_platform::Moved::InOneStep) disk_platform::Tell(DiskStep::Rename, from, to);
    return moved != disk_platform::Moved::Not;
}

}  // namespace

bool RenameNoReplace(const std::string& from, const std::string& to, std::error_code& error) {
    error.clear();
    return disk_platform::UsableUnlinkedName(from, error) && disk_platform::UsableName(to, error) &&
           MoveNoReplaceTold(from, to, error);
}

// Unlike RenameNoReplace, the source may be a link and an existing target is replaced.
bool RenameReplacing(const std::string& from, const std::string& to, std::error_code& error) {
    error.clear();
    if (!disk_platform::UsableName(from, error) || !disk_platform::UsableName(to, error) ||
        !disk_platform::Move(from, to, error))
        return false;
    disk_platform::Tell(DiskStep::Rename, from, to);
    return true;
}

// Returns false only when the file cannot be opened, and `error` then stays clear. It returns true
// with `error` set when the file opened but its size could not be read, leaving size 0.
bool TakenOverFile::readSize(std::uint64_t& size, std::error_code& error) {
    size = 0;
    error.clear();
    std::error_code refusal;
    if (!disk_platform::UsableName(path_, refusal)) return false;
    const int descriptor = disk_platform::OpenRegular(path_, FileAccess::Read, Links::Refuse, refusal);
    if (descriptor < 0) return false;
    identity_ = disk_platform::IdentityOf(descriptor);
    if (const std::optional<std::uint64_t> bytes = disk_platform::SizeOf(descriptor))
        size = *bytes;
    else
        error = std::error_code(errno, std::generic_category());
    disk_platform::CloseDescriptor(descriptor);
    return true;
}

bool TakenOverFile::makeOwnAndFlush() {
    std::error_code error;
    if (!disk_platform::UsableName(path_, error)) return false;
    const int descriptor = disk_platform::OpenOwnToFlush(path_, error);
    if (descriptor < 0) return false;
    identity_ = disk_platform::IdentityOf(descriptor);
    const bool flushing = disk_platform::FlushesOn();
    // With flushing off the file is still opened and its identity recorded, and the call succeeds.
    const bool flushed = !flushing || disk_platform::SyncDescriptor(descriptor);
    disk_platform::CloseDescriptor(descriptor);
    if (flushing && flushed) disk_platform::Tell(DiskStep::Flush, path_);
    return flushed;
}

// Moves only if the path still names the identity recorded by the last readSize or
// makeOwnAndFlush, so a file put under that name since then is not moved.
bool TakenOverFile::renameNoReplace(const std::string& to, std::error_code& error) {
    error.clear();
    return disk_platform::UsableName(path_, error) && disk_platform::UsableName(to, error) &&
           disk_platform::StillNames(path_, identity_, error) && MoveNoReplaceTold(path_, to, error);
}

// Unlike RemoveFile this accepts a link, which std::filesystem::remove deletes itself; a missing
// file returns false with no error.
bool RemoveName(const std::string& path, std::error_code& error) {
    error.clear();
    if (!disk_platform::UsableName(path, error) || !std::filesystem::remove(PathFromBytes(path), error))
        return false;
    disk_platform::Tell(DiskStep::Unlink, path);
    return true;
}

namespace {

// Writes all of `bytes` at the end of the open file; a write cut short is taken back.
WriteStatus WriteAll(const std::string& path, int descriptor, std::string_view bytes) {
    const std::size_t total = bytes.size();
    const auto giveUp = [&](WriteStatus status) {
        if (bytes.size() != total) TakeBackPartialWrite(path, descriptor, total - bytes.size());
        return status;
    };
    while (!bytes.empty()) {
        // The rest of a part written goes on only right after it: another program's bytes in
        // between would split the record.
        if (bytes.size() != total && disk_platform::EndOfOwnWrite(descriptor) < 0)
            return giveUp(WriteStatus::Failed);
        // No call writes more than 1 GiB, so a 3 GiB record takes at least three calls.
        const std::size_t chunk = bytes.size() < kMaxChunk ? bytes.size() : kMaxChunk;
        const long long written = disk_platform::WriteSome(descriptor, bytes.data(), chunk);
        if (written < 0) {
            if (errno == EINTR) continue;
            return giveUp(ClassifyLastFileError());
        }
        if (written == 0) return giveUp(WriteStatus::Failed);  // no progress and no error
        // Each part is reported as it is written, so the watcher sees the exact bytes even when a
        // record takes several calls.
        disk_platform::Tell(DiskStep::Write, path, {}, bytes.substr(0, static_cast<std::size_t>(written)));
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return WriteStatus::Ok;
}

WriteStatus Sync(const std::string& path, int descriptor) {
    if (!disk_platform::FlushesOn()) return WriteStatus::Ok;
    if (!disk_platform::SyncDescriptor(descriptor)) return ClassifyLastFileError();
    disk_platform::Tell(DiskStep::Flush, path);
    return WriteStatus::Ok;
}

// EINTR is no failure: the descriptor is released and the data already handed over.
WriteStatus Close(int descriptor) {
    if (disk_platform::CloseDescriptor(descriptor) != 0 && errno != EINTR) return ClassifyLastFileError();
    return WriteStatus::Ok;
}

// Why an open for writing failed. A folder refuses it with "access denied" on Windows, which
// must not read as a busy file.
WriteStatus OpenFailure(const std::string& path) {
    const WriteStatus status = ClassifyLastFileError();
    return status != WriteStatus::Failed && disk_platform::IsFolder(path) ? WriteStatus::Failed : status;
}

}  // namespace

WriteStatus WriteBytes(const std::string& path, std::string_view bytes, OpenMode mode, bool flush) {
    std::error_code error;
    if (!disk_platform::UsableName(path, error)) return WriteStatus::Failed;
    int descriptor;
    // An open interrupted by a signal is tried again.
    do {
        descriptor = disk_platform::OpenForWriting(path, mode);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return OpenFailure(path);
    disk_platform::Tell(DiskStep::Create, path);
    if (mode == OpenMode::Create) disk_platform::Tell(DiskStep::Truncate, path);

    WriteStatus status = WriteAll(path, descriptor, bytes);
    if (status == WriteStatus::Ok && flush) status = Sync(path, descriptor);
    // After a failed write or sync the close result is ignored, so the first error is the one
    // returned.
    if (status != WriteStatus::Ok) {
        disk_platform::CloseDescriptor(descriptor);
        return status;
    }
    return Close(descriptor);
}

AppendFile::~AppendFile() {
    if (descriptor_ >= 0) disk_platform::CloseDescriptor(descriptor_);
}

WriteStatus AppendFile::open(const std::string& path) {
    if (descriptor_ >= 0) close();
    path_ = path;
    // The open's outcome is kept, so append and flush on a file that failed to open return that
    // same status.
    openStatus_ = WriteStatus::Failed;
    std::error_code error;
    if (!disk_platform::UsableName(path, error)) return openStatus_;
    do {
        descriptor_ = disk_platform::OpenForAppending(path);
    } while (descriptor_ < 0 && errno == EINTR);
    if (descriptor_ < 0) return openStatus_ = OpenFailure(path);
    disk_platform::Tell(DiskStep::Create, path);
    return openStatus_ = WriteStatus::Ok;
}

WriteStatus AppendFile::append(std::string_view bytes) {
    if (descriptor_ < 0) return openStatus_;
    return WriteAll(path_, descriptor_, bytes);
}

WriteStatus AppendFile::flush() {
    if (descriptor_ < 0) return openStatus_;
    return Sync(path_, descriptor_);
}

bool AppendFile::stillUnderItsName() const {
    return descriptor_ >= 0 && disk_platform::StillUnderItsName(descriptor_, path_);
}

WriteStatus AppendFile::close() {
    if (descriptor_ < 0) return openStatus_;
    const int descriptor = descriptor_;
    descriptor_ = -1;
    openStatus_ = WriteStatus::Failed;  // appending after the close is a fault of the caller
    return Close(descriptor);
}

WriteStatus ClassifyFileError(int errorNumber) {
    return errorNumber == EACCES || errorNumber == EPERM ? WriteStatus::Busy : WriteStatus::Failed;
}

DiskReader::DiskReader(const std::string& path, Links links) : path_(path) {
    std::error_code error;
    file_ = OpenRegularFile(path, FileAccess::Read, links, error);
    // The callers buffer; a second buffer in stdio would only copy twice.
    if (file_) std::setvbuf(file_, nullptr, _IONBF, 0);
}

DiskReader::~DiskReader() {
    if (file_) std::fclose(file_);
}

bool DiskReader::skip(std::uint64_t bytes) {
    // The offset moves only when the skip worked, which keeps it in step with the watcher's
    // failing offset.
    if (!file_ || !disk_platform::Skip(file_, bytes)) return false;
    offset_ += bytes;
    return true;
}

std::size_t DiskReader::read(char* buffer, std::size_t size) {
    if (!file_) return 0;
    // With the watcher failing reads at 100 and the offset at 90, a 64 KiB read returns 10 bytes,
    // and the next read returns 0 with failed() true.
    if (const std::optional<std::uint64_t> failsFrom =
            watcher ? watcher->readsFailFrom(path_) : std::nullopt) {
        if (offset_ >= *failsFrom) {
            failedOnPurpose_ = true;
            return 0;
        }
        size = static_cast<std::size_t>(std::min<std::uint64_t>(size, *failsFrom - offset_));
    }
    const std::size_t got = std::fread(buffer, 1, size, file_);
    offset_ += got;
    return got;
}

bool DiskReader::failed() const {
    // A reader that never opened counts as failed, so a missing file is told apart from an empty
    // one.
    return !file_ || std::ferror(file_) != 0 || failedOnPurpose_;
}

}  // namespace tallivo
