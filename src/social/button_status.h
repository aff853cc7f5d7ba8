// Colours a leaderboard tab button: enabled colours on the open tab, disabled on the other.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "run/palette.h"

namespace kolvant {

class ButtonStatus : public Behaviour {
public:
    // Has to equal the LeaderboardType value of the tab this button stands for.
    int ButtonIndex = 0;
    Color ButtonEnableColor = Color::White();
    Color ButtonDisabledColor = Palette::grey;
    Color textEnableColor = Color::White();
    Color textDisabledColor = Color(0.6f, 0.6f, 0.6f, 1);
    // When true, no panel subscription is made, even with ForLeaderboard set; OnEnable reads both
    // flags, so a change counts from the next enable.
    bool ForGameplay = false;
    bool ForLeaderboard = true;

    Ref<Button> buttonRef;
    Ref<Image> buttonImage;
    Ref<Text> textRef;

    void OnLeaderboardPanelOpen(int status);
    void OnGetStatusEvent(bool status);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    // Identifies this button's own subscription for OnDisable; 0 between subscriptions.
    EventHandle panelOpenHandle_ = 0;
};

}  // namespace kolvant
