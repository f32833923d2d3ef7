#include <cstddef>
#include <cstdint>
#include <string_view>

#include "polling/core/run_journal.h"

// A journal left by a killed run may hold anything: it parses or is refused, and whatever
// parses survives a write and a re-read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto journal = tallivo::ParseJournal(bytes);
    if (!journal) return 0;
    const auto text = tallivo::FormatJournal(*journal);
    if (!text) return 0;
    const auto again = tallivo::ParseJournal(*text);
    if (!again || !(*again == *journal)) __builtin_trap();
    return 0;
}
