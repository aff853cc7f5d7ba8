// The settings file: any text gives settings whose numbers are in their ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "services/service_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kolvant::Log::SetConsoleEnabled(false);
    // Built from pointer and length, so the input needs no terminator and may contain zero bytes.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const kolvant::ServiceSettings s = kolvant::ParseServiceSettings(text);
    if (s.latencyFrames < 1 || s.latencyFrames > 600) std::abort();
    // Negated on purpose: comparisons with NaN are false, so a NaN aborts here, while the form
    // used for the integer above would let it pass.
    if (!(s.requestTimeoutSeconds >= 1 && s.requestTimeoutSeconds <= 600)) std::abort();
    if (!(s.rewardedCardSeconds >= 0 && s.rewardedCardSeconds <= 60)) std::abort();
    if (!(s.bannerFillRate >= 0 && s.bannerFillRate <= 1)) std::abort();
    return 0;
}
