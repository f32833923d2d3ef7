#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tallivo {

// An article list as its file holds it: rows of cells, UTF-8 text, the header row first.
struct ListCells {
    std::vector<std::vector<std::string>> rows;
    // Of each row, the line a user finds it on: a text file's line (the header's is 1), a
    // sheet's row number.
    std::vector<std::uint64_t> lines;
    // What joins a row's cells where the user is shown the row as the file holds it.
    char separator = ';';
};

// Why a list gave no rows at all. The window and the workbook's Summary make the words.
enum class ListFault {
    None,
    Missing,      // no file under the name
    Unreadable,   // no regular file, or it cannot be read
    TooLarge,     // over kListBytesLimit
    LineTooLong,  // a line (a text list's) or a cell (a sheet's) over kListLineLimit
    Damaged,      // not what its name says: a .xlsx that is no workbook, text that is no list
    Empty,        // no header row
    OutOfMemory,  // more rows than this computer's memory holds
};

struct ListReading {
    ListFault fault = ListFault::None;
    ListCells cells;
    bool more = false;  // rows past the limit asked for were left unread
};

inline constexpr std::uint64_t kListBytesLimit = 1'000'000'000;
inline constexpr std::size_t kListLineLimit = 1u << 20;
inline constexpr std::size_t kAllListRows = static_cast<std::size_t>(-1);

// A text list (.csv, .txt): the separator (";", "," or TAB) found from the file, quoted fields,
// UTF-8 with or without a byte order mark, else the system's single-byte code page. At most
// `rowLimit` rows are kept, the header among them.
ListReading ParseTextList(std::string_view bytes, std::size_t rowLimit = kAllListRows);

// The first sheet of a workbook (.xlsx), each cell as the text it shows for a string, the
// number's shortest decimal form for a number.
ListReading ReadXlsxList(const std::filesystem::path& path, std::size_t rowLimit = kAllListRows);

// By the name's extension: ".xlsx" (any case) as a workbook, anything else as text. With a
// `rowLimit`, only the file's start is read: a preview of a huge list stays quick and small.
ListReading ReadListFile(const std::filesystem::path& path, std::size_t rowLimit = kAllListRows);

}  // namespace tallivo
