#include "feedback/counting.h"

#include <vector>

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
    if (s >= 3600) parts.push_back(std::to_string(s / 3600) + "h");
    if (s % 3600 >= 60) parts.push_back(std::to_string((s % 3600) / 60) + "m");
    if (s == 0 || s % 60 > 0) parts.push_back(std::to_string(s % 60) + "s");
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out;
}

}  // namespace kolvant
