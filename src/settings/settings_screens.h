// The settings dialog with its about, credits and account pages and the sign-out/reset
// confirmation, and the rating prompt, built with the UI builder in the menu's look. The scene
// builder places them on the screens' canvas and puts the settings root in the panel list.
#pragma once

#include "engine/core/game_object.h"

namespace kolvant {

class AccessibilitySetting;
class AccountPage;
class AnswerBubble;
class AudioSource;
class Gameplay;
class PanelManager;
class Permissions;
class Button;
class ColourPatterns;
class GameObject;
class GoogleManager;
class Image;
class PanelPopUp;
class PanelSlide;
class QualitySetting;
class RateUs;
class Settings;
class ShareGame;
class Slider;
class Text;
class Toggle;
class Warning;

struct SettingsScreenLinks {
    /// The leaderboard screen and its slide (from the boards' builder); may be null.
    GameObject* leaderboardPanel = nullptr;
    PanelSlide* leaderboardSlider = nullptr;
    /// Gets the dialog's graphics slider, label and fill; wire it before it wakes.
    QualitySetting* quality = nullptr;
    /// The Google sign-in the account page offers; its own when not given.
    GoogleManager* google = nullptr;
};

struct SettingsScreen {
    /// The "Settings" screen: a shade with the dialog and its pages; starts hidden.
    GameObject* root = nullptr;
    Settings* settings = nullptr;
    ShareGame* share = nullptr;
    /// Says what the buttons without a page of their own did.
    AnswerBubble* answer = nullptr;
    PanelPopUp* dialog = nullptr;
    Slider* musicSlider = nullptr;
    Slider* soundSlider = nullptr;
    Toggle* vibrationToggle = nullptr;
    Slider* qualitySlider = nullptr;
    Text* qualityText = nullptr;
    Image* qualityFill = nullptr;
    Text* version = nullptr;

    Button* closeButton = nullptr;
    Button* leaderboardButton = nullptr;
    Button* rateButton = nullptr;
    Button* shareButton = nullptr;
    Button* moreGamesButton = nullptr;
    Button* privacyButton = nullptr;
    Button* languageButton = nullptr;
    Button* creditsButton = nullptr;
    Button* aboutButton = nullptr;
    Button* accountButton = nullptr;
    Button* notificationsButton = nullptr;
    Button* signOutButton = nullptr;
    Button* resetButton = nullptr;
    Button* accessibilityButton = nullptr;

    GameObject* about = nullptr;
    Button* aboutClose = nullptr;
    GameObject* credits = nullptr;
    Button* creditsClose = nullptr;
    GameObject* account = nullptr;
    AccountPage* accountPage = nullptr;
    Button* accountClose = nullptr;
    Button* accountGoogle = nullptr;

    /// The accessibility page and its switches.
    GameObject* accessibility = nullptr;
    AccessibilitySetting* accessibilitySetting = nullptr;
    Button* accessibilityClose = nullptr;
    Toggle* patternsToggle = nullptr;
    Toggle* calmToggle = nullptr;
    Toggle* largeTextToggle = nullptr;
    Toggle* vsyncToggle = nullptr;

    /// The sign-out and reset confirmation.
    Warning* warning = nullptr;
    Button* warningYes = nullptr;
    Button* warningNo = nullptr;
};

SettingsScreen BuildSettingsScreen(Transform& canvas, const SettingsScreenLinks& links = {});

struct RatePromptScreen {
    GameObject* root = nullptr;
    RateUs* rateUs = nullptr;
    Button* rateButton = nullptr;
    Button* laterButton = nullptr;
};

/// Hidden until due; the run director and the panel manager hold `rateUs`.
RatePromptScreen BuildRatePrompt(Transform& canvas);

struct SettingsInGame {
    SettingsScreen settings;
    RatePromptScreen rate;
    Permissions* permissions = nullptr;
    ColourPatterns* patterns = nullptr;
};

/// The settings for the game scene, on the screens' canvas: the dialog takes the settings slot
/// of the panel list (the stand-in there is destroyed), the prompt goes to the run director and
/// to the menu, and the notification permission is checked when the scene starts. Call inside
/// the scene's build, before its objects wake. `gameplay` and `lava` may be null.
SettingsInGame BuildSettingsForGame(Transform& canvas, PanelManager& panels, Gameplay* gameplay,
                                    const SettingsScreenLinks& links, AudioSource* lava = nullptr);

}  // namespace kolvant
