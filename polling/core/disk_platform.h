#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "polling/core/disk.h"

// What disk.cpp needs of the system, given once in disk_posix.cpp and once in
// disk_windows.cpp. disk.cpp checks each name first and tells the watcher of each change once
// it succeeded; the calls here only act, on a usable name, with `error` clear on the way in.
// A call that makes several changes (a folder emptied, a rename through a second name) tells
// of each itself. Not for use outside the disk files.
namespace tallivo::disk_platform {

// Tells the watcher of a change that succeeded.
void Tell(DiskStep step, const std::string& path, const std::string& target = {}, std::string_view bytes = {},
          std::uint64_t size = 0);
// False when a watcher turned the flushes off.
bool FlushesOn();
// After a refusal that may be a brief hold: waits a moment and answers true to try again, or
// false once the hold has lasted too long since `since` (or the wait was given up).
bool WaitOutHold(std::chrono::steady_clock::time_point since);

// The system would stop the name at a NUL byte and reach another file.
bool UsableName(const std::string& path, std::error_code& error);
std::error_code LinkRefused();
// A usable name with no link under it: removing or renaming it then never touches a link's target.
bool UsableUnlinkedName(const std::string& path, std::error_code& error);

// A descriptor opened for writing, or -1 with errno set. The open never waits on what stands
// under the name (a pipe without a reader); on POSIX anything but a regular file is refused.
int OpenForWriting(const std::string& path, OpenMode mode);
// A descriptor that writes at the end of the file, created when missing, others only
// reading it meanwhile; or -1 with errno set. Never waits, as OpenForWriting.
int OpenForAppending(const std::string& path);
// A descriptor of the regular file under the name, opened for `access` but not emptied; or
// -1 with `error` set: anything else is refused, and with Links::Refuse a link.
int OpenRegular(const std::string& path, FileAccess access, Links links, std::error_code& error);
// Empties the file OpenRegular just opened.
std::error_code Empty(int descriptor);
// A stream over the descriptor, or nothing with errno set.
std::FILE* StreamOf(int descriptor, const char* mode);
// Bytes written, or -1 with errno set.
long long WriteSome(int descriptor, const char* bytes, std::size_t size);
// Where the descriptor's last write ended when the file still ends there, so that no other
// program has written to it since; -1 otherwise.
long long EndOfOwnWrite(int descriptor);
// Cuts the file to `size` bytes.
bool CutTo(int descriptor, long long size);
bool SyncDescriptor(int descriptor);
// The name (links followed) still names the open file, and the file has a name at all.
bool StillUnderItsName(int descriptor, const std::string& path);
// 0, or -1 with errno set.
int CloseDescriptor(int descriptor);
// The system refuses to open a folder for writing with "access denied" on Windows, which
// must not read as a busy file.
bool IsFolder(const std::string& path);
// Moves a read `bytes` further on.
bool Skip(std::FILE* file, std::uint64_t bytes);
// The size of the open file, or nothing with errno set.
std::optional<std::uint64_t> SizeOf(int descriptor);
// Which file the descriptor has open; unknown when the system cannot tell.
FileIdentity IdentityOf(int descriptor);
// The name, not followed, names the file `identity` describes, when it is known: a link is
// refused (LinkRefused), another file too (errc::resource_unavailable_try_again).
bool StillNames(const std::string& path, const FileIdentity& identity, std::error_code& error);
// The regular file under the name, not through a link, opened to be flushed once it is the
// run's own (as ClearReadOnlyAttribute makes it); -1 with `error` set.
int OpenOwnToFlush(const std::string& path, std::error_code& error);

// The one-shot calls by name behind the public ones of the same purpose in disk.h.
bool CreateMarker(const std::string& path, std::error_code& error);
std::optional<std::uintmax_t> SizeOfRegularFile(const std::string& path, Links links, std::error_code& error);
WriteStatus Truncate(const std::string& path, std::uint64_t size);
bool ClearReadOnlyAttribute(const std::string& path, std::error_code& error);
WriteStatus Flush(const std::string& path, Links links);
bool SyncFolder(const std::string& folder);
bool Remove(const std::string& path, std::error_code& error);
// Removes the folder's files (each told), then the folder.
bool RemoveFolderWithFiles(const std::string& path, std::error_code& error);
// Replacing `to`.
bool Move(const std::string& from, const std::string& to, std::error_code& error);
enum class Moved {
    Not,
    InOneStep,
    ThroughASecondName,  // linked under `to`, then unlinked under `from`: each step told
};
Moved MoveNoReplace(const std::string& from, const std::string& to, std::error_code& error);

// Which owners are trusted, stated once per platform side by side (disk_owner_posix.cpp,
// disk_owner_windows.cpp), with IsStrangersLink.
#ifdef _WIN32
using OpenFolder = void*;  // a HANDLE
#else
using OpenFolder = int;  // a descriptor
#endif
// Creates the folder with rights for the user running the program alone; file_exists when
// anything stands under the name.
bool MakeOwnerOnlyFolder(const std::string& path, std::error_code& error);
// The open folder is one of ours, to empty and remove.
bool OwnsPrivateFolder(OpenFolder folder);

}  // namespace tallivo::disk_platform
