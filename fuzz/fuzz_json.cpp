// Outside JSON through the limited reader: whatever it lets through must be safe to walk and
// print, which is what every caller does next.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "backend/json_limits.h"

using kolvant::ParseJsonWithin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (auto doc = ParseJsonWithin(text, error, {1 << 16, 64}))
        (void)doc->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return 0;
}
