// The game scene's own screens, built with the UI builder in the shared look: the main menu,
// the in-game HUD, the quit dialog, the notice box and the update-required screen. The scene
// builder calls these, wires what they return, and fills the panel list of the manager.
#pragma once

#include <functional>

#include "engine/core/game_object.h"

namespace kolvant {

class Button;
class Image;
class Kolvanter;
class NameAnimate;
class NoticePanel;
class PanelManager;
class PanelPopUp;
class RectTransform;
class Text;
class Warning;

/// What the menu's buttons do. Profile and settings default to their screen states.
struct MenuActions {
    /// 0 Normal, 1 Color: the run director's SetGameplayMode.
    std::function<void(int)> setGameplayMode;
    /// The Daily run: the run director's StartDaily.
    std::function<void()> startDaily;
    std::function<void()> openProfile;
    std::function<void()> openSettings;
    std::function<void()> openLeaderboard;
};

struct MainMenuScreen {
    GameObject* root = nullptr;
    /// The title logo object (hidden during a run) and its hops.
    GameObject* titleLogo = nullptr;
    Kolvanter* logo = nullptr;
    NameAnimate* titleSweep = nullptr;
    Button* normalButton = nullptr;
    Button* colorButton = nullptr;
    Button* dailyButton = nullptr;
    Button* profileButton = nullptr;
    Button* settingsButton = nullptr;
    Button* leaderboardButton = nullptr;
    /// The avatar of the player card and of the profile button.
    Image* MenuProfilePic = nullptr;
    Image* MenuButtonProfilePic = nullptr;
    /// "Best : " texts under the mode buttons, and the coins.
    Text* NormalScoreMM = nullptr;
    Text* ColorScoreMM = nullptr;
    Text* MenuMoney = nullptr;
    Text* playerName = nullptr;
};

struct GameHud {
    /// The two halves of the in-game screen: score and pause; the multiplier label.
    GameObject* top = nullptr;
    GameObject* multiplier = nullptr;
    Text* scoreLabel = nullptr;
    /// The dark card behind the score and the multiplier.
    GameObject* scoreCard = nullptr;
    Button* pauseButton = nullptr;
    /// Always shown; its coloured copy inside the mask drains with the decay timer.
    Text* bottomCount = nullptr;
    Text* TopCount = nullptr;
    RectTransform* Mask = nullptr;
    float maskHeight = 0;
};

struct QuitDialog {
    GameObject* root = nullptr;
    Warning* warning = nullptr;
    PanelPopUp* popUp = nullptr;
    Button* yes = nullptr;
    Button* no = nullptr;
};

struct UpdateScreen {
    GameObject* root = nullptr;
    Button* updateButton = nullptr;
};

/// Everything above under one canvas, with a panel manager whose list holds the menu at 0,
/// empty stand-ins for the profile, settings and leaderboard screens at 1 to 3 (the scene puts
/// the real ones there with PanelManager::PlaceScreen), and the HUD at 4 and 5.
struct GameScreens {
    GameObject* canvas = nullptr;
    PanelManager* manager = nullptr;
    MainMenuScreen menu;
    GameHud hud;
    QuitDialog quit;
    UpdateScreen update;
    NoticePanel* notice = nullptr;
};

MainMenuScreen BuildMainMenu(Transform& canvas, const MenuActions& actions);
GameHud BuildGameHud(Transform& canvas, std::function<void()> onPause);
QuitDialog BuildQuitDialog(Transform& canvas);
/// Hidden until the game manager finds the version out of date; its button opens the store.
UpdateScreen BuildUpdateScreen(Transform& canvas);
/// On a canvas of its own above every screen, surviving scene loads (one per process).
NoticePanel* BuildNoticeBox();

GameScreens BuildGameScreens(const MenuActions& actions, std::function<void()> onPause);

}  // namespace kolvant
