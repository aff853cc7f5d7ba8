// Whether the internet can be reached: the device's reachability flag, then a GET of the probe
// address of the settings.
#pragma once

#include "services/task.h"

namespace kolvant {

class InternetChecker {
public:
    InternetChecker() = delete;

    /// Seconds the probe may take.
    inline static int timeOutPeriod = 5;

    /// Answers false at once without a network; never fails.
    static Task<bool> IsInternetAvailable();
};

}  // namespace kolvant
