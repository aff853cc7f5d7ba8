// The settings dialog's accessibility page: colour patterns, calm effects, larger interface
// text and waiting for the display's refresh. Every switch is stored in the preferences (off
// by default, VSync on) and holds at once.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace kolvant {

class PanelPopUp;
class Toggle;

class AccessibilitySetting : public Behaviour {
public:
    static constexpr const char* ColourPatternsKey = "ColourPatterns";
    static constexpr const char* CalmEffectsKey = "CalmEffects";
    static constexpr const char* LargeTextKey = "LargeText";
    /// How much larger interface text may grow, where its box leaves room.
    static constexpr float LargeTextScale = 1.3f;

    Ref<Toggle> patternsToggle;
    Ref<Toggle> calmToggle;
    Ref<Toggle> largeTextToggle;
    Ref<Toggle> vsyncToggle;
    /// The page's box, which pops in and out.
    Ref<PanelPopUp> popup;

    void UpdateColourPatterns(bool value);
    void UpdateCalmEffects(bool value);
    void UpdateLargeText(bool value);
    void UpdateVSync(bool value);
    void OpenPage(bool status);

    /// Puts the stored switches into effect: the run's options and the interface's text size.
    static void LoadStored();

protected:
    /// The switches show what is stored, without a click.
    void OnEnable() override;
};

}  // namespace kolvant
