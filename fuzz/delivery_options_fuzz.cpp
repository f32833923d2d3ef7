#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/delivery_options.h"

// An options file edited by hand may hold anything: it reads as some options, and those are
// read back the same from the file the wizard would write.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const tallivo::DeliveryOptions options = tallivo::ParseDeliveryOptions(bytes);
    if (!(tallivo::ParseDeliveryOptions(tallivo::FormatDeliveryOptions(options)) == options))
        __builtin_trap();
    return 0;
}
