/*
 * Writes arbitrary bytes to a temporary .xlsx file and reads it with ReadXlsxList. It traps when
 * rows and lines differ in count, when a fault still leaves rows, or when a cell exceeds
 * kListLineLimit.
 */
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/list_cells.h"

// Any file named .xlsx must read cleanly: rows and their lines agree, no cell past the limit.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The pid in the name keeps parallel fuzzing processes from sharing one file.
    static const std::string path = "/tmp/tallivo-list-xlsx-fuzz-" + std::to_string(::getpid()) + ".xlsx";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    const tallivo::ListReading reading = tallivo::ReadXlsxList(path);
    if (reading.cells.rows.size() != reading.cells.lines.size()) __builtin_trap();
    if (reading.fault != tallivo::ListFault::None && !reading.cells.rows.empty()) __builtin_trap();
    for (const auto& row : reading.cells.rows)
        for (const std::string& cell : row)
            if (cell.size() > tallivo::kListLineLimit) __builtin_trap();
    return 0;
}
