#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include "common/code_page.h"
#include "polling/core/stock_take.h"
#include "polling/core/stock_take_workbook.h"
#include "support/test_files.h"

// AddressSanitizer keeps its own allocator, which a replaced operator new would mismatch.
#if defined(__SANITIZE_ADDRESS__)
#define TALLIVO_OWN_ALLOCATOR 0
#else
#define TALLIVO_OWN_ALLOCATOR 1
#endif

namespace tallivo::testing {

// While set, an allocation of a megabyte or more fails as on a PC whose memory is used up.
std::atomic<bool> gRefuseLargeAllocations{false};
constexpr std::size_t kLargeAllocation = std::size_t{1} << 20;

}  // namespace tallivo::testing

#if TALLIVO_OWN_ALLOCATOR
void* operator new(std::size_t size) {
    if (tallivo::testing::gRefuseLargeAllocations && size >= tallivo::testing::kLargeAllocation)
        throw std::bad_alloc();
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
// Kept apart: inlined, GCC takes the pair for a mismatch.
[[gnu::noinline]] void operator delete(void* block) noexcept {
    std::free(block);
}
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
#endif

namespace tallivo::testing {
namespace {

// A list too large for the memory is told as a list not read; the workbook says why.
TEST(StockTakeReportTest, AListTheMemoryCannotHoldIsToldAsNotRead) {
    if (!TALLIVO_OWN_ALLOCATOR)
        GTEST_SKIP() << "allocations cannot be refused beside the sanitizer's allocator";
    std::string list = "Barcode;Expected\r\n";
    while (list.size() < 2 * kLargeAllocation) list += "4006381333931;1\r\n";
    const struct {
        const char* name;
        bool memoryUsedUp;
        std::optional<ListFault> told;
    } rows[] = {
        {"the list read", false, std::nullopt},
        {"memory used up while reading", true, ListFault::OutOfMemory},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        WriteFile(folder / "list.csv", list);
        const ArticleListChoice choice{BytesFromPath(folder / "list.csv")};
        gRefuseLargeAllocations = row.memoryUsedUp;
        const std::optional<StockTakeNote> note =
            WriteStockTakeReport(choice, StockTakeCounts{}, (folder / "OUTPUT.TXT").string());
        gRefuseLargeAllocations = false;
        EXPECT_EQ(note.has_value(), row.told.has_value());
        if (note && row.told) {
            EXPECT_EQ(note->kind, StockTakeNote::Kind::ListNotRead);
            EXPECT_EQ(note->fault, *row.told);
        }
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / "OUTPUT stock-take.xlsx"));
    }
}

}  // namespace
}  // namespace tallivo::testing
