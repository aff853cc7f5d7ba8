/*
 * Counts down the runs until the rating prompt is due and works out the next interval from how
 * often it was put off. LoadRateInterval has to run first, so that the stored counts replace the
 * defaults. After that DecreaseRateInterval lowers the count to 0, ShowRatePanel opens the prompt
 * at 0, and both buttons re-arm it through UpdateRateInterval.
 */
#include "settings/rate_us.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/game_object.h"
#include "engine/prefs/player_prefs.h"
#include "run/static_strings.h"
#include "settings/settings.h"
#include "ui/panel_pop_up.h"

namespace kolvant {

int RateIntervalFor(int dismissCount, int startRateInterval, int maxInterval) {
    const int step = std::min(dismissCount / 3, 3) + 2;
    // Wide arithmetic: a stored count can be anything.
    const int64_t raw = int64_t{startRateInterval} + int64_t{dismissCount} * step;
    if (raw < startRateInterval) return startRateInterval;
    return static_cast<int>(std::min<int64_t>(raw, maxInterval));
}

void RateUs::LoadRateInterval() {
    dismissCount = PlayerPrefs::GetInt(DismissCountKey, 0);
    currentRateInterval = PlayerPrefs::GetInt(RateCountKey, startRateInterval);
}

void RateUs::DecreaseRateInterval() {
    // The count rests at 0 once due, since ShowRatePanel tests for exactly 0 and a lower number
    // would keep the prompt shut.
    if (currentRateInterval <= 0) return;
    --currentRateInterval;
    PlayerPrefs::SetInt(RateCountKey, currentRateInterval);
    PlayerPrefs::Save();
}

void RateUs::ShowRatePanel() {
    if (currentRateInterval == 0) gameObject().SetActive(true);
}

void RateUs::OpenRateUs() {
    if (!StaticStrings::RateUs.empty()) OpenAddress(StaticStrings::RateUs);
    // The dismiss count is left alone, so rating repeats the present interval: after 4
    // postponements, 5 + 4 * 3 = 17 runs again.
    UpdateRateInterval();
    gameObject().SetActive(false);
}

void RateUs::DisableRateUs() {
    ++dismissCount;
    UpdateRateInterval();
    SaveRateInterval();
    PopDownAndHide(popup, gameObject());
}

void RateUs::UpdateRateInterval() {
    currentRateInterval = RateIntervalFor(dismissCount, startRateInterval, MaxRateIntervalCount);
    PlayerPrefs::SetInt(RateCountKey, currentRateInterval);
    PlayerPrefs::Save();
}

void RateUs::SaveRateInterval() {
    {
        // Both counts land together or not at all.
        PlayerPrefs::Batch batch;
        PlayerPrefs::SetInt(DismissCountKey, dismissCount);
        PlayerPrefs::SetInt(RateCountKey, currentRateInterval);
    }
    PlayerPrefs::Save();
}

}  // namespace kolvant
