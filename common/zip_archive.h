#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tallivo {

// Opens a file to read, through the system's wide-character calls on Windows, so that any
// name PathFromBytes makes (Cyrillic, past 260 characters) opens. Null when it cannot.
std::FILE* OpenFileToRead(const std::filesystem::path& path);

// 64-bit offsets: a long, which fseek and ftell take, has 32 bits on Windows.
bool SeekFileTo(std::FILE* file, std::uint64_t offset, int origin);
std::int64_t FileOffset(std::FILE* file);

enum class ZipEntryRead { Whole, Damaged, TooLarge, Stopped };

// A zip archive read through minizip from a file the caller opened and closes.
class ZipArchive {
  public:
    explicit ZipArchive(std::FILE* file);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool opened() const { return archive_ != nullptr; }

    // Walks the entries: first(), then next() until either is false.
    bool first();
    bool next();
    bool locate(const std::string& name);
    // The name and the uncompressed size the directory gives the current entry.
    std::string name() const;
    std::uint64_t size() const;

    // Inflates the current entry in pieces to `take` (false stops the reading), its CRC checked
    // at the end. TooLarge once more than `limit` bytes came, before they are all inflated.
    ZipEntryRead read(const std::function<bool(std::string_view)>& take, std::uint64_t limit);

  private:
    void* archive_ = nullptr;
};

}  // namespace tallivo
