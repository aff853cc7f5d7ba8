// A numeric label: the number it holds, written as a plain integer or as a duration.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "run/run_links.h"

namespace kolvant {

class Text;

class Counting : public Behaviour, public ScoreLabel {
public:
    /// The label on this object, taken when created.
    Ref<kolvant::Text> Text;
    float originalFontSize = 44;
    /// The last update asked for the duration format.
    bool IsTimeFormat = false;

    int Value() const { return _value; }
    /// Changes the number without touching the text.
    void SetValue(int value) { _value = value; }

    void JustUpdateText(int value, bool isTime) override;
    /// "1h 1m 1s"; zero parts are left out, and 0 is "0s".
    static std::string FormatTime(int totalSeconds);

protected:
    void Awake() override;
    void OnEnable() override;

private:
    int _value = 0;
};

}  // namespace kolvant
