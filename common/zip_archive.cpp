/*
 * Reads a zip through minizip from a FILE* the caller already opened. Table callbacks route
 * minizip's reads, seeks and tells to that stream, and its open and close do nothing, so the
 * archive never closes the file. The constructor leaves archive_ null when the file is null or
 * minizip refuses it; opened() reports which. Entries are walked with first and next or found with
 * locate. name and size query the current entry's directory record, and read inflates that entry
 * in fixed pieces.
 */
#include "common/zip_archive.h"

#include <minizip/unzip.h>

#include <memory>

namespace tallivo {

namespace {

// Each read asks minizip for at most this many inflated bytes, so a single heap buffer of this
// size serves a whole entry.
constexpr std::size_t kPieceSize = 256 * 1024;

// minizip's file calls on the caller's open file: "opening" hands it over, closing leaves it
// open for its owner.
voidpf OpenGiven(voidpf opaque, const void*, int) {
    // The handle minizip keeps is the caller's FILE*, which the constructor put in the table's
    // opaque slot.
    return opaque;
}

uLong ReadGiven(voidpf, voidpf stream, void* buffer, uLong size) {
    return static_cast<uLong>(std::fread(buffer, 1, size, static_cast<std::FILE*>(stream)));
}

// The archive is only read: any write minizip tries reports zero bytes written.
uLong WriteNothing(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T TellGiven(voidpf, voidpf stream) {
    const std::int64_t offset = FileOffset(static_cast<std::FILE*>(stream));
    // FileOffset reports failure as a negative value, which minizip receives as the largest
    // ZPOS64_T instead.
    return offset < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(offset);
}

long SeekGiven(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    // Any origin other than current or end is taken as SEEK_SET.
    const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR   ? SEEK_CUR
                       : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                          : SEEK_SET;
    // minizip expects 0 for success and -1 for failure.
    return SeekFileTo(static_cast<std::FILE*>(stream), offset, whence) ? 0 : -1;
}

// The stream stays open; its owner closes it after the ZipArchive is gone.
int CloseNothing(voidpf, voidpf) {
    return 0;
}

int ErrorOf(voidpf, voidpf stream) {
    return std::ferror(static_cast<std::FILE*>(stream));
}

unzFile Handle(void* archive) {
    return static_cast<unzFile>(archive);
}

}  // namespace

ZipArchive::ZipArchive(std::FILE* file) {
    // Without a file, archive_ stays null and opened() returns false.
    if (file == nullptr) return;
    zlib_filefunc64_def calls{OpenGiven, ReadGiven,    WriteNothing, TellGiven,
                              SeekGiven, CloseNothing, ErrorOf,      file};
    // The name is never used: OpenGiven hands over the file.
    archive_ = unzOpen2_64("", &calls);
}

ZipArchive::~ZipArchive() {
    if (archive_ != nullptr) unzClose(Handle(archive_));
}

bool ZipArchive::first() {
    return unzGoToFirstFile(Handle(archive_)) == UNZ_OK;
}

bool ZipArchive::next() {
    return unzGoToNextFile(Handle(archive_)) == UNZ_OK;
}

bool ZipArchive::locate(const std::string& name) {
    // Case-sensitive, as the parts of a workbook are named.
    return unzLocateFile(Handle(archive_), name.c_str(), 1) == UNZ_OK;
}

std::string ZipArchive::name() const {
    // The first call learns only the name's length. The second fills a string of exactly that many
    // bytes, so no terminator is kept.
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(Handle(archive_), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return {};
    std::string name(info.size_filename, '\0');
    if (unzGetCurrentFileInfo64(Handle(archive_), &info, name.data(), static_cast<uLong>(name.size()),
                                nullptr, 0, nullptr, 0) != UNZ_OK)
        return {};
    return name;
}

std::uint64_t ZipArchive::size() const {
    unz_file_info64 info{};
    // A failed query returns 0, the same as an empty entry.
    if (unzGetCurrentFileInfo64(Handle(archive_), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return 0;
    return info.uncompressed_size;
}

ZipEntryRead ZipArchive::read(const std::function<bool(std::string_view)>& take, std::uint64_t limit) {
    if (unzOpenCurrentFile(Handle(archive_)) != UNZ_OK) return ZipEntryRead::Damaged;
    const std::unique_ptr<char[]> piece(new char[kPieceSize]);
    std::uint64_t inflated = 0;
    ZipEntryRead result = ZipEntryRead::Whole;
    for (;;) {
        const int got = unzReadCurrentFile(Handle(archive_), piece.get(), kPieceSize);
        if (got == 0) break;
        if (got < 0) {
            result = ZipEntryRead::Damaged;
            break;
        }
        // The limit is checked once a piece has been counted, so at most one piece past it is
        // inflated. With a limit of 300 KiB, the first 256 KiB piece passes. The second brings the
        // total to 512 KiB and ends the read as TooLarge, and take never sees that piece.
        inflated += static_cast<std::uint64_t>(got);
        if (inflated > limit) {
            result = ZipEntryRead::TooLarge;
            break;
        }
        // take returning false ends the loop early, and the entry counts as Stopped.
        if (!take(std::string_view(piece.get(), static_cast<std::size_t>(got)))) {
            result = ZipEntryRead::Stopped;
            break;
        }
    }
    // Only an entry read to its end has its CRC compared: UNZ_CRCERROR when it differs.
    const int closed = unzCloseCurrentFile(Handle(archive_));
    // The close result decides only for an entry read to its end. A Stopped, TooLarge or Damaged
    // result stands whatever the close reports.
    if (result == ZipEntryRead::Whole && closed != UNZ_OK) return ZipEntryRead::Damaged;
    return result;
}

}  // namespace tallivo
