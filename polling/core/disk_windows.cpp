// The disk on Windows.
#include "polling/core/disk_windows.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "common/code_page.h"
#include "polling/core/disk.h"
#include "polling/core/disk_platform.h"

namespace tallivo {

using disk_platform::LinkRefused;
using disk_windows::ErrorFrom;
using disk_windows::kShareAll;
using disk_windows::LastError;
using disk_windows::Name;

namespace {

// The reparse tag of the file behind the handle (opened as itself), 0 for none.
DWORD ReparseTag(HANDLE handle) {
    FILE_ATTRIBUTE_TAG_INFO information;
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &information, sizeof information))
        return 0;
    return (information.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? information.ReparseTag : 0;
}

bool MayBeHeld(DWORD code) {
    return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

// The file held by another program (a sharing or lock violation) is busy; access denied,
// once waited out, is the folder or the file refusing writes for good.
WriteStatus Classify(DWORD code) {
    if (code == ERROR_ACCESS_DENIED) return WriteStatus::NotAllowed;
    return MayBeHeld(code) ? WriteStatus::Busy : WriteStatus::Failed;
}

// Calls again while another program holds the file for a moment; GetLastError is then the
// last call's own. A folder refuses some opens with access denied for good: not waited for.
template <typename Call, typename Failed>
auto WhileHeld(const std::string& path, Call call, Failed failed) {
    const auto since = std::chrono::steady_clock::now();
    for (;;) {
        auto result = call();
        if (!failed(result)) return result;
        const DWORD code = GetLastError();
        const DWORD attributes = GetFileAttributesW(Name(path).c_str());
        const bool folder =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (!MayBeHeld(code) || folder || !disk_platform::WaitOutHold(since)) {
            SetLastError(code);
            return result;
        }
    }
}

HANDLE CreateWhileHeld(const std::string& path, DWORD access, DWORD disposition, DWORD flags,
                       DWORD share = kShareAll) {
    return WhileHeld(
        path,
        [&] { return CreateFileW(Name(path).c_str(), access, share, nullptr, disposition, flags, nullptr); },
        [](HANDLE handle) { return handle == INVALID_HANDLE_VALUE; });
}

// A system error as the C runtime's own, so that ClassifyLastFileError reads it as after a
// runtime call.
void SetRuntimeError(DWORD code) {
    _doserrno = code;
    errno = Classify(code) != WriteStatus::Failed ? EACCES : EIO;
}

bool NotDone(BOOL done) {
    return !done;
}

// Only a file on a disk is written: a device (CON, COM1) or a pipe may take a write it never
// finishes, or hold a flush until its reader has read everything. Otherwise the handle is
// closed and INVALID_HANDLE_VALUE returned, the last error set.
HANDLE OnDiskOrClosed(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) == FILE_TYPE_DISK) return handle;
    CloseHandle(handle);
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
}

// The user's output file, links followed, opened to be written.
HANDLE OpenToWrite(const std::string& path) {
    return OnDiskOrClosed(CreateWhileHeld(path, GENERIC_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
}

// With FILE_FLAG_OPEN_REPARSE_POINT a link is opened as itself, so it can be told apart and
// refused without its target ever being opened. A folder fails to open without
// FILE_FLAG_BACKUP_SEMANTICS.
// A cloud file (OneDrive) or a deduplicated one is a reparse point too, but a file: it is
// opened again through its handle, the same file, so that its provider brings in its data.
// GetLastError stays the open's own.
HANDLE OpenNotFollowing(const std::string& path, DWORD access, DWORD disposition, Links links,
                        std::error_code& error) {
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (links == Links::Refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    HANDLE handle = CreateWhileHeld(path, access, disposition, flags);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        error = ErrorFrom(code);
        const DWORD attributes = GetFileAttributesW(Name(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            error = std::make_error_code(std::errc::is_a_directory);
        SetLastError(code);
        return handle;
    }
    const DWORD tag = links == Links::Refuse ? ReparseTag(handle) : 0;
    if (tag != 0 && !ReparseTagNamesAnotherFile(tag)) {
        HANDLE itself = ReOpenFile(handle, access, kShareAll, 0);
        const DWORD code = GetLastError();
        CloseHandle(handle);
        if (itself == INVALID_HANDLE_VALUE) error = ErrorFrom(code);
        SetLastError(code);
        return itself;
    }
    return handle;
}

// A link, or anything but a file on a disk, is refused; `links` is how many names it may have.
bool IsRegularFile(HANDLE handle, DWORD maxLinks, std::error_code& error) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information)) {
        error = LastError();
        return false;
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        ReparseTagNamesAnotherFile(ReparseTag(handle))) {
        error = LinkRefused();
        return false;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        error = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    if (information.nNumberOfLinks > maxLinks) {
        error = std::make_error_code(std::errc::too_many_links);
        return false;
    }
    return true;
}

// Opens the regular file under the name itself (a link is refused, never changed) and makes it
// the run's own: its read-only attribute goes, by name, the one way that needs no write access
// to the file. The open, or INVALID_HANDLE_VALUE with `error` set.
HANDLE OpenMadeOwn(const std::string& path, std::error_code& error) {
    HANDLE handle = OpenNotFollowing(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, Links::Refuse, error);
    if (handle == INVALID_HANDLE_VALUE) return handle;
    FILE_BASIC_INFO information;
    bool own = IsRegularFile(handle, MAXDWORD, error) &&
               GetFileInformationByHandleEx(handle, FileBasicInfo, &information, sizeof information);
    if (own && (information.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        DWORD attributes = information.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
        own = WhileHeld(
            path, [&] { return SetFileAttributesW(Name(path).c_str(), attributes); }, NotDone);
    }
    if (own) return handle;
    if (!error) error = LastError();
    CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
}

DWORD WriteThrough() {
    return disk_platform::FlushesOn() ? MOVEFILE_WRITE_THROUGH : 0;
}

}  // namespace

namespace disk_platform {

int OpenForWriting(const std::string& path, OpenMode mode) {
    const int flags = _O_WRONLY | _O_CREAT | _O_BINARY |
                      (mode == OpenMode::Create   ? _O_TRUNC
                       : mode == OpenMode::Append ? _O_APPEND
                                                  : _O_EXCL);
    const std::wstring name = Name(path);
    const int descriptor = WhileHeld(
        path, [&] { return _wopen(name.c_str(), flags, _S_IREAD | _S_IWRITE); },
        [](int opened) { return opened < 0; });
    if (descriptor < 0 || GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor))) == FILE_TYPE_DISK)
        return descriptor;
    _close(descriptor);  // a device or a pipe, as OnDiskOrClosed refuses it
    SetRuntimeError(ERROR_INVALID_PARAMETER);
    return -1;
}

int OpenForAppending(const std::string& path) {
    // Readers are welcome (an import program following the file); another writer or a
    // deletion while records go in is not. The runtime's append flag writes at the end.
    HANDLE handle = OnDiskOrClosed(
        CreateWhileHeld(path, GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ));
    if (handle == INVALID_HANDLE_VALUE) {
        SetRuntimeError(GetLastError());
        return -1;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_APPEND | _O_BINARY);
    if (descriptor < 0) CloseHandle(handle);
    return descriptor;
}

long long WriteSome(int descriptor, const char* bytes, std::size_t size) {
    return _write(descriptor, bytes, static_cast<unsigned int>(size));
}

long long EndOfOwnWrite(int descriptor) {
    // The runtime's append seeks to the end before each write, which leaves the position where
    // it ended. No other writer shares the file while it is open; checked all the same.
    const long long own = _telli64(descriptor);
    return own >= 0 && own == _filelengthi64(descriptor) ? own : -1;
}

bool CutTo(int descriptor, long long size) {
    return _chsize_s(descriptor, size) == 0;
}

bool SyncDescriptor(int descriptor) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE) return false;
    if (WhileHeld(
            std::string(), [&] { return FlushFileBuffers(handle); }, NotDone))
        return true;
    SetRuntimeError(GetLastError());
    return false;
}

int CloseDescriptor(int descriptor) {
    return _close(descriptor);
}

bool IsFolder(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_directory(PathFromBytes(path), ignored);
}

bool Skip(std::FILE* file, std::uint64_t bytes) {
    return _fseeki64(file, static_cast<long long>(bytes), SEEK_CUR) == 0;
}

int OpenRegular(const std::string& path, FileAccess access, Links links, std::error_code& error) {
    const bool reading = access == FileAccess::Read;
    HANDLE handle = OpenNotFollowing(path, reading ? GENERIC_READ : GENERIC_WRITE,
                                     reading ? OPEN_EXISTING : OPEN_ALWAYS, links, error);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    const int mode = _O_BINARY | (reading ? _O_RDONLY : access == FileAccess::Append ? _O_APPEND : 0);
    const int descriptor = IsRegularFile(handle, MAXDWORD, error)
                               ? _open_osfhandle(reinterpret_cast<intptr_t>(handle), mode)
                               : -1;
    if (descriptor >= 0) return descriptor;
    if (!error) error = std::error_code(errno, std::generic_category());
    CloseHandle(handle);
    return -1;
}

std::optional<std::uint64_t> SizeOf(int descriptor) {
    const long long size = _filelengthi64(descriptor);
    if (size < 0) return std::nullopt;
    return static_cast<std::uint64_t>(size);
}

std::error_code Empty(int descriptor) {
    return SetEndOfFile(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor))) ? std::error_code()
                                                                              : LastError();
}

std::FILE* StreamOf(int descriptor, const char* mode) {
    return _fdopen(descriptor, mode);
}

bool CreateMarker(const std::string& path, std::error_code& error) {
    // OPEN_ALWAYS never empties: a file planted under the name keeps every byte.
    HANDLE handle = OpenNotFollowing(path, GENERIC_READ, OPEN_ALWAYS, Links::Refuse, error);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool regular = IsRegularFile(handle, 1, error);
    CloseHandle(handle);
    return regular;
}

std::optional<std::uintmax_t> SizeOfRegularFile(const std::string& path, Links links,
                                                std::error_code& error) {
    if (links == Links::Follow) {
        const std::uintmax_t size = std::filesystem::file_size(PathFromBytes(path), error);
        if (error) return std::nullopt;
        return size;
    }
    // Describes a link itself, not its target.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Name(path).c_str(), GetFileExInfoStandard, &data)) {
        error = LastError();
        return std::nullopt;
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsLink(path)) {
        error = LinkRefused();
        return std::nullopt;
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = std::make_error_code(std::errc::is_a_directory);
        return std::nullopt;
    }
    return (static_cast<std::uintmax_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

WriteStatus Truncate(const std::string& path, std::uint64_t size) {
    HANDLE handle = OpenToWrite(path);
    if (handle == INVALID_HANDLE_VALUE) return Classify(GetLastError());
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(size);
    const bool cut = SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
    const DWORD code = GetLastError();
    CloseHandle(handle);
    return cut ? WriteStatus::Ok : Classify(code);
}

bool ClearReadOnlyAttribute(const std::string& path, std::error_code& error) {
    HANDLE handle = OpenMadeOwn(path, error);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
}

int OpenOwnToFlush(const std::string& path, std::error_code& error) {
    HANDLE handle = OpenMadeOwn(path, error);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    // For writing, which a flush needs, through the open made: no other file can have taken
    // the place of the one made the run's own.
    HANDLE writable = WhileHeld(
        path, [&] { return ReOpenFile(handle, GENERIC_WRITE, kShareAll, 0); },
        [](HANDLE reopened) { return reopened == INVALID_HANDLE_VALUE; });
    if (writable == INVALID_HANDLE_VALUE) error = LastError();
    CloseHandle(handle);
    if (writable == INVALID_HANDLE_VALUE) return -1;
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(writable), _O_BINARY);
    if (descriptor < 0) {
        error = std::error_code(errno, std::generic_category());
        CloseHandle(writable);
    }
    return descriptor;
}

WriteStatus Flush(const std::string& path, Links links) {
    std::error_code error;
    HANDLE handle = links == Links::Follow
                        ? OpenToWrite(path)
                        : OpenNotFollowing(path, GENERIC_WRITE, OPEN_EXISTING, links, error);
    if (handle == INVALID_HANDLE_VALUE) return Classify(GetLastError());  // the open's own code
    if (links == Links::Refuse && !IsRegularFile(handle, MAXDWORD, error)) {
        CloseHandle(handle);
        return WriteStatus::Failed;
    }
    const bool flushed = WhileHeld(
        path, [&] { return FlushFileBuffers(handle); }, NotDone);
    const DWORD code = GetLastError();
    CloseHandle(handle);
    return flushed ? WriteStatus::Ok : Classify(code);
}

bool SyncFolder(const std::string& /*folder*/) {
    // No call flushes a folder here; the renames and removals that matter are written through.
    return true;
}

bool Remove(const std::string& path, std::error_code& error) {
    if (WhileHeld(
            path, [&] { return DeleteFileW(Name(path).c_str()); }, NotDone))
        return true;
    error = LastError();
    return false;
}

Moved MoveNoReplace(const std::string& from, const std::string& to, std::error_code& error) {
    // Without MOVEFILE_REPLACE_EXISTING the move refuses an existing name.
    if (WhileHeld(
            from, [&] { return MoveFileExW(Name(from).c_str(), Name(to).c_str(), WriteThrough()); }, NotDone))
        return Moved::InOneStep;
    error = LastError();
    return Moved::Not;
}

bool Move(const std::string& from, const std::string& to, std::error_code& error) {
    if (WhileHeld(
            from,
            [&] {
                return MoveFileExW(Name(from).c_str(), Name(to).c_str(),
                                   MOVEFILE_REPLACE_EXISTING | WriteThrough());
            },
            NotDone))
        return true;
    error = LastError();
    return false;
}

}  // namespace disk_platform

bool IsLink(const std::string& path) {
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesW(Name(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return false;
    HANDLE handle = CreateFileW(Name(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return true;  // what cannot be told is not trusted as a file
    const DWORD tag = ReparseTag(handle);
    CloseHandle(handle);
    return tag == 0 || ReparseTagNamesAnotherFile(tag);
}

bool RegularFileStands(const std::string& path) {
    if (path.empty()) return false;
    // The attributes come from the folder's entry: no open, so no sharing to be refused.
    const DWORD attributes = GetFileAttributesW(Name(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || !IsLink(path);
}

bool SeekFile(std::FILE* file, std::uint64_t offset) {
    return offset <= static_cast<std::uint64_t>(std::numeric_limits<long long>::max()) &&
           _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
}

std::error_code MarkerRefusal(const std::string& path) {
    std::error_code error;
    if (path.empty() || !PathExists(path)) return error;
    if (IsLink(path)) return LinkRefused();
    HANDLE handle = OpenNotFollowing(path, 0, OPEN_EXISTING, Links::Refuse, error);
    if (handle == INVALID_HANDLE_VALUE) {
        // Gone, or being deleted (access denied), since it was seen: the terminal side taking it
        // away is the hand-over, not a refusal. Polling writes nothing to it here.
        const DWORD code = GetLastError();
        const bool onItsWayOut = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
                                 code == ERROR_ACCESS_DENIED || code == ERROR_DELETE_PENDING;
        if (onItsWayOut && error != std::errc::is_a_directory) error.clear();
        return error;
    }
    IsRegularFile(handle, 1, error);
    CloseHandle(handle);
    return error;
}

WriteStatus ClassifyLastFileError() {
    // The C runtime folds these into EACCES, but keep to the system's own word on it.
    const unsigned long systemError = _doserrno;
    const WriteStatus status = Classify(systemError);
    if (status != WriteStatus::Failed) return status;
    return ClassifyFileError(errno);
}

}  // namespace tallivo
