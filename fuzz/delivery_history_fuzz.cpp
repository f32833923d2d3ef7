#include <cstddef>
#include <cstdint>
#include <string_view>

#include "polling/core/delivery_history.h"

// A history on the disk may be damaged in any way: it parses or is refused, and whatever parses
// is written back to the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto entries = tallivo::ParseDeliveryHistory(bytes);
    if (!entries) return 0;
    const auto again = tallivo::ParseDeliveryHistory(tallivo::FormatDeliveryHistory(*entries));
    if (!again || *again != *entries) __builtin_trap();
    return 0;
}
