/*
 * Writes a number into a text label, as a plain integer or as a duration, and restores the label's
 * font size each time it is enabled.
 */
#include "feedback/counting.h"

#include <vector>

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/render/text.h"

namespace kolvant {

void Counting::Awake() {
    if (!Text) Text = GetComponent<kolvant::Text>();
}

void Counting::OnEnable() {
    if (Text) Text->fontSize = originalFontSize;
}

void Counting::JustUpdateText(int value, bool isTime) {
    IsTimeFormat = isTime;
    _value = value;
    if (Text) Text->SetText(isTime ? FormatTime(value) : std::to_string(value));
}

std::string Counting::FormatTime(int totalSeconds) {
    const int s = totalSeconds;
    std::vector<std::string> parts;
    // 3661 gives 1 hour, 61 / 60 = 1 minute and 1 second; 3600 gives just "1h". A negative total
    // passes none of the three tests and yields an empty string.
    if (s >= 3600) parts.push_back(fmt::format("{0}h", s / 3600));
    if (s % 3600 >= 60) parts.push_back(fmt::format("{0}m", (s % 3600) / 60));
    if (s == 0 || s % 60 > 0) parts.push_back(fmt::format("{0}s", s % 60));
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out;
}

}  // namespace kolvant
