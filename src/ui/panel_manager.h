// The one place screens change: applies a screen state by name or value, announces it, and
// handles the back key. One per game scene.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/singleton.h"
#include "feedback/feedback_links.h"
#include "run/game_enums.h"
#include "run/run_links.h"
#include "social/social_links.h"
#include "ui/ui_links.h"

namespace kolvant {

class Warning;

/// The screen-state names are the PanelTypes names, case as written.
std::optional<PanelTypes> ParsePanelType(std::string_view name);
const char* PanelTypeName(PanelTypes type);

/// Also the screen flow the run, the profile and the boards ask for states by name.
class PanelManager : public Behaviour,
                     public Singleton<PanelManager>,
                     public ScreenStates,
                     public ScreenFlow {
public:
    /// Raised after every state change with the new state, also when it did not change. The
    /// screen flow's event, so the layers below hear the same announcements.
    inline static Event<PanelTypes>& currentPanel = ScreenFlow::currentPanel;

    /// One object per screen: 0 menu, 1 profile, 2 settings, 3 leaderboard, 4 and 5 the two
    /// halves of the in-game screen.
    std::vector<Ref<GameObject>> _panels;
    /// The quit confirmation dialog.
    Ref<Warning> QuitPanel;
    /// The pause panel.
    Link<PausePanelToggle> ExitPanel;
    /// Asked for whenever the menu is shown; the run director's own reset when not set.
    Link<MenuCameraReset> cameraReset;
    /// The rating prompt the run director holds.
    Link<RatePromptDisplay> ratePanel;

    PanelTypes selectedPanel = PanelTypes::Menu;

    /// For buttons and other components: logs a warning and does nothing for an unknown name.
    void SetCanvasState(const std::string& state) override;
    /// Applies the state, records it and announces it. False when the panel list could not
    /// take it (what was applied before stays).
    bool SetSceneState(PanelTypes canvas);
    void SetObjectState(GameObject* canvas, bool state);
    void QuitGame();
    /// Puts `screen`, hidden, at `index` of the list in place of the empty stand-in the screens
    /// were built with, which goes. Nothing happens for an index past the list.
    void PlaceScreen(size_t index, GameObject& screen);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    bool SetPanel(size_t index, bool active);
};

}  // namespace kolvant
