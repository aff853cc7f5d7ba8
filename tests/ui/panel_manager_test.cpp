/*
 * Checks how PanelManager turns a state name into a set of visible panels, tells its listeners and
 * handles the back key. The fixture puts six panels, a quit dialog and a ScreenHooks under one
 * root; the hooks write to calls and a listener writes to announced, so tests can read order as
 * well as outcome. A name must match exactly, then the panels change, and the new state is
 * announced once they have. The back key goes to marked dialogs first and then to the state: the
 * quit dialog on the menu, the pause panel in a run, nothing elsewhere.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "run/static_strings.h"
#include "support/screen_hooks.h"
#include "ui/back_key_close.h"
#include "ui/panel_manager.h"
#include "ui/panel_pop_up.h"
#include "ui/warning.h"
#include "ui_fixture.h"

namespace kolvant {
namespace {

class PanelManagerTest : public testing::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // Holds back the start of the components until the panels, the dialog and the hooks are
        // all linked to the manager.
        Engine::BuildScope scope;
        GameObject& root = GameObject::Create("Screens");
        manager = &root.AddComponent<PanelManager>();
        // The index decides a panel's role: 0 is the menu, 1 to 3 are profile, settings and
        // leaderboard, and 4 and 5 are shown for a run. Only the menu starts active.
        for (int i = 0; i < 6; ++i) {
            GameObject& panel = GameObject::Create("Panel" + std::to_string(i), &root.transform());
            panel.SetActive(i == 0);
            manager->_panels.emplace_back(&panel);
        }
        GameObject& quit = GameObject::Create("Quit", &root.transform());
        // Made inactive before the pop-up is added, because a pop-up plays its opening as soon as
        // it's enabled.
        quit.SetActive(false);
        prompt = &quit.AddComponent<Text>();
        quit.AddComponent<PanelPopUp>();
        dialog = &quit.AddComponent<Warning>();
        dialog->Prompt = prompt;
        dialog->warningPanel = quit.GetComponent<PanelPopUp>();
        manager->QuitPanel = dialog;

        // One object fills three of the manager's roles, so their calls land in a single list and
        // their order can be compared.
        hooks = &root.AddComponent<ScreenHooks>();
        hooks->resetCameraOnMenu = [this] { calls.push_back("camera"); };
        hooks->showRatePanel = [this] { calls.push_back("rate"); };
        hooks->panelStatus = [this](int type) { calls.push_back("pause " + std::to_string(type)); };
        manager->cameraReset = hooks;
        manager->ratePanel = hooks;
        manager->ExitPanel = hooks;
        announced_ =
            PanelManager::currentPanel.Add([this](PanelTypes p) { announced.push_back(p); });
    }
    void TearDown() override {
        // The event is static and outlives the fixture. Left in place, the listener would write
        // into a destroyed object during the next test.
        PanelManager::currentPanel.Remove(announced_);
        UITest::TearDown();
    }

    // Takes the visibility of all panels in index order, so a state can be compared as a whole.
    std::array<bool, 6> Shown() const {
        std::array<bool, 6> out{};
        for (size_t i = 0; i < 6; ++i) out[i] = manager->_panels[i]->activeSelf();
        return out;
    }
    void ShowAll() {
        for (auto& p : manager->_panels) p->SetActive(true);
    }

    PanelManager* manager = nullptr;
    Warning* dialog = nullptr;
    Text* prompt = nullptr;
    ScreenHooks* hooks = nullptr;
    std::vector<std::string> calls;
    std::vector<PanelTypes> announced;

private:
    EventHandle announced_ = 0;
};

TEST_F(PanelManagerTest, NamesParseExactly) {
    EXPECT_EQ(ParsePanelType("Leaderboard"), PanelTypes::Leaderboard);
    EXPECT_EQ(ParsePanelType("Tutorial"), PanelTypes::Tutorial);
    // Another word, wrong case, an empty name, a number and a leading space: nothing is trimmed,
    // folded or converted.
    for (const char* bad : {"Options", "menu", "MENU", "", "3", " Menu"})
        EXPECT_FALSE(ParsePanelType(bad).has_value()) << bad;
}

TEST_F(PanelManagerTest, UnknownStateIsLoggedAndChangesNothing) {
    // Starts from Game, because a wrong fall back to Menu would go unnoticed from the starting
    // state.
    manager->SetCanvasState("Game");
    announced.clear();
    manager->SetCanvasState("Options");
    EXPECT_EQ(log.Messages(LogLevel::Warning),
              std::vector<std::string>{"Invalid Scene State name, Please match the string value "
                                       "with the scene state name_Options"});
    EXPECT_EQ(manager->selectedPanel, PanelTypes::Game);
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(Shown(), (std::array<bool, 6>{false, false, false, false, true, true}));
}

TEST_F(PanelManagerTest, EachStateShowsAndHidesItsPanels) {
    struct Case {
        const char* state;
        std::array<bool, 6> from, to;
    };
    const std::array<bool, 6> menuOnly{true, false, false, false, false, false};
    const std::array<bool, 6> all{true, true, true, true, true, true};
    const std::array<bool, 6> none{};
    // Game runs from both a full and an empty set. Only the two together show that panels 1 to 3
    // are left alone: they stay on in one case and off in the other.
    const Case cases[] = {
        {"Profile", menuOnly, {true, true, false, false, false, false}},
        {"Settings", menuOnly, {true, false, true, false, false, false}},
        {"Leaderboard", menuOnly, {true, false, false, true, false, false}},
        // The run's screen hides only the menu; the other screens keep their state.
        {"Game", all, {false, true, true, true, true, true}},
        {"Game", none, {false, false, false, false, true, true}},
        {"Tutorial", all, all},
        {"Menu", all, menuOnly},
    };
    for (const Case& c : cases) {
        // The starting set is applied to the panels directly, so no case depends on the state the
        // one before it left.
        for (size_t i = 0; i < 6; ++i) manager->_panels[i]->SetActive(c.from[i]);
        announced.clear();
        manager->SetCanvasState(c.state);
        EXPECT_EQ(Shown(), c.to) << c.state;
        EXPECT_EQ(manager->selectedPanel, *ParsePanelType(c.state)) << c.state;
        EXPECT_EQ(announced, std::vector<PanelTypes>{*ParsePanelType(c.state)}) << c.state;
    }
    EXPECT_TRUE(log.Messages(LogLevel::Warning).empty());
}

TEST_F(PanelManagerTest, MenuResetsCamerasFirstAndOffersTheRatingLast) {
    // With every panel on, the camera hook can look at panel 5, which Menu will hide, and so tell
    // that no change has been made yet.
    ShowAll();
    std::array<bool, 6> shownWhenRated{};
    hooks->showRatePanel = [&] {
        calls.push_back("rate");
        shownWhenRated = Shown();
    };
    hooks->resetCameraOnMenu = [&] {
        calls.push_back("camera");
        EXPECT_TRUE(manager->_panels[5]->activeSelf());  // before any panel changes
    };
    manager->SetCanvasState("Menu");
    EXPECT_EQ(calls, (std::vector<std::string>{"camera", "rate"}));
    // Taken inside the rating hook: the panels have already settled on the menu when the rating is
    // offered.
    EXPECT_EQ(shownWhenRated, (std::array<bool, 6>{true, false, false, false, false, false}));
}

// Listeners can't treat an announcement as a change: setting Menu twice is heard twice.
TEST_F(PanelManagerTest, EveryCallIsAnnouncedEvenWithoutAChange) {
    manager->SetSceneState(PanelTypes::Menu);
    manager->SetSceneState(PanelTypes::Menu);
    manager->SetCanvasState("Tutorial");
    EXPECT_EQ(announced,
              (std::vector<PanelTypes>{PanelTypes::Menu, PanelTypes::Menu, PanelTypes::Tutorial}));
    EXPECT_EQ(manager->selectedPanel, PanelTypes::Tutorial);
}

TEST_F(PanelManagerTest, AShortPanelListIsReportedAndKeepsWhatWasApplied) {
    // Drops panel 5. Game hides 0 and shows 4 before it reaches the gap, and those two changes
    // aren't undone.
    manager->_panels.resize(5);
    manager->SetCanvasState("Game");
    EXPECT_EQ(log.Messages(LogLevel::Warning),
              std::vector<std::string>{"Invalid Scene State name, Please match the string value "
                                       "with the scene state name_Game"});
    EXPECT_FALSE(manager->_panels[0]->activeSelf());  // applied before the missing panel
    EXPECT_TRUE(manager->_panels[4]->activeSelf());
    // The state is stored and announced after the panels, so a failure among them leaves the old
    // state and silent listeners.
    EXPECT_EQ(manager->selectedPanel, PanelTypes::Menu);
    EXPECT_TRUE(announced.empty());
}

TEST_F(PanelManagerTest, BackKeyOnTheMenuOpensTheQuitDialogThenHidesItAtOnce) {
    // Gives the components a frame to start before the first key press.
    Frames(1);
    PressBack();
    EXPECT_TRUE(dialog->gameObject().activeSelf());
    EXPECT_EQ(prompt->text, StaticStrings::QuitGame);
    EXPECT_EQ(dialog->selectedWarning, WarningType::Quit);
    EXPECT_EQ(sound->Count(6, "Warning"), 1u);

    Frames(40);
    PressBack();
    EXPECT_FALSE(dialog->gameObject().activeSelf());  // no closing animation
    // Still one: hiding the dialog plays no second warning sound.
    EXPECT_EQ(sound->Count(6, "Warning"), 1u);
    EXPECT_TRUE(calls.empty());
}

TEST_F(PanelManagerTest, BackKeyTogglesThePausePanelOnlyDuringARun) {
    Frames(1);
    for (const char* state : {"Profile", "Settings", "Tutorial", "Leaderboard"}) {
        manager->SetCanvasState(state);
        PressBack();
        EXPECT_FALSE(dialog->gameObject().activeSelf()) << state;
    }
    EXPECT_TRUE(calls.empty());

    manager->SetCanvasState("Game");
    PressBack();
    PressBack();
    // Both presses make the same call with the same number, so it doesn't say open or close.
    // Telling them apart is up to the receiver.
    EXPECT_EQ(calls, (std::vector<std::string>{"pause 0", "pause 0"}));
    EXPECT_FALSE(dialog->gameObject().activeSelf());
}

// Marked dialogs take the key before the state's own meaning, the one drawn on top first: the
// canvas with the higher order, then the later in the tree.
TEST_F(PanelManagerTest, BackKeyGoesToTheTopmostMarkedDialogFirst) {
    // Created before the low canvas, so by tree order alone it would lie underneath. Its sorting
    // order of 5 is what puts it on top.
    GameObject& high = GameObject::Create("High");
    high.AddComponent<Canvas>().sortingOrder = 5;
    GameObject& low = GameObject::Create("Low");
    low.AddComponent<Canvas>();
    auto dialogOn = [this](GameObject& canvas, const std::string& name) -> GameObject& {
        GameObject& d = GameObject::Create(name, &canvas.transform());
        // The name is captured by value, because the callback runs long after this call has
        // returned.
        CloseOnBack(d, [this, name] { calls.push_back(name); });
        return d;
    };
    GameObject& over = dialogOn(high, "over");
    GameObject& first = dialogOn(low, "first");
    GameObject& later = dialogOn(low, "later");
    GameObject& button = GameObject::Create("Button", &low.transform());
    Button& close = button.AddComponent<Button>();
    close.onClick += [this] { calls.push_back("button"); };
    GameObject& pressed = GameObject::Create("Pressed", &first.transform());
    // This form presses the given button in place of calling a function. The dialog is a child of
    // "first", so it's drawn over its parent and takes the key before it.
    CloseOnBack(pressed, &close);
    manager->SetCanvasState("Game");
    Frames(1);

    PressBack();
    // The callbacks only record, so the test hides each dialog itself to let the next key press
    // reach the one below.
    over.SetActive(false);
    PressBack();
    later.SetActive(false);
    PressBack();
    pressed.SetActive(false);
    PressBack();
    first.SetActive(false);
    PressBack();
    EXPECT_EQ(calls, (std::vector<std::string>{"over", "later", "button", "first", "pause 0"}));

    // One that cannot be closed only takes the key.
    calls.clear();
    // An empty function still marks the dialog. The key stops there, and the pause panel isn't
    // asked although a run is on.
    CloseOnBack(GameObject::Create("Busy", &low.transform()), std::function<void()>());
    PressBack();
    EXPECT_TRUE(calls.empty());
}

TEST_F(PanelManagerTest, TheLayersBelowReachTheLiveManager) {
    // The casts give the address of each base part, since the manager is reached here through two
    // separate interfaces.
    ASSERT_EQ(ScreenStates::Current(), static_cast<ScreenStates*>(manager));
    ASSERT_EQ(ScreenFlow::Current(), static_cast<ScreenFlow*>(manager));
    std::vector<PanelTypes> heard;
    EventHandle h = ScreenFlow::currentPanel.Add([&](PanelTypes p) { heard.push_back(p); });
    ScreenStates::Current()->SetCanvasState("Game");
    ScreenFlow::Current()->SetCanvasState("Profile");
    ScreenFlow::currentPanel.Remove(h);
    EXPECT_EQ(heard, (std::vector<PanelTypes>{PanelTypes::Game, PanelTypes::Profile}));
    // Game hides the menu and shows 4 and 5; Profile then adds panel 1 and leaves those as they
    // are.
    EXPECT_EQ(Shown(), (std::array<bool, 6>{false, true, false, false, true, true}));
}

TEST_F(PanelManagerTest, ASecondManagerRemovesItself) {
    EXPECT_EQ(PanelManager::Instance(), manager);
    GameObject& other = GameObject::Create("Other");
    other.AddComponent<PanelManager>();
    // The second manager needs a frame to be removed. Its whole object goes, not just the
    // component.
    Frames(1);
    EXPECT_EQ(PanelManager::Instance(), manager);
    EXPECT_EQ(GameObject::Find("Other"), nullptr);
    // The interface pointer must not have moved to the second manager while it briefly existed.
    EXPECT_EQ(ScreenStates::Current(), static_cast<ScreenStates*>(manager));
}

}  // namespace
}  // namespace kolvant
