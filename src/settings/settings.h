// The settings dialog over the main menu: music and sound sliders with their muted icons, the
// vibration switch, the version line, and the buttons for the boards, rating, the privacy
// policy, more games, credits, the about page, sign-out, data reset and language.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/sprite.h"

namespace kolvant {

class AnswerBubble;
class AudioSource;
class GameObject;
class Image;
class LeaderboardManager;
class PanelPopUp;
class PanelSlide;
class Slider;
class Text;
class Toggle;
class Warning;

class Settings : public Behaviour {
public:
    static constexpr const char* VibrationsKey = "Vibrations";
    static constexpr const char* NotificationsKey = "Notifications";
    static constexpr const char* NotificationPermission = "android.permission.POST_NOTIFICATIONS";
    // What the buttons without a screen of their own answer.
    static constexpr const char* PageOpenedText = "Opened in your browser!";
    static constexpr const char* PageUnavailableText = "Page Unavailable, try again later.";
    static constexpr const char* NotificationsOnText = "Notifications On!";
    static constexpr const char* NotificationsOffText = "Notifications Off";
    static constexpr const char* LanguageText = "More Languages Coming Soon!";

    Ref<Slider> musicSlider;
    Ref<Slider> soundSlider;
    /// Index 0 audible, 1 muted.
    Ref<Image> musicImage;
    std::vector<SpritePtr> MusicIcons;
    Ref<Image> soundImage;
    std::vector<SpritePtr> SoundIcons;

    Ref<Toggle> vibrationToggle;
    /// The switch's knob, its track and the icon beside it.
    Ref<Image> vibrationImage;
    Ref<Image> vibrationBckImage;
    Ref<Image> vibrationIcon;
    /// Index 0 on, 1 off.
    std::vector<SpritePtr> vibrationIconSprites;
    std::vector<Color> statusColor;

    Ref<Warning> WarningPanel;
    Ref<PanelPopUp> settings;
    Ref<GameObject> AboutGame;
    Ref<PanelPopUp> AboutGamePanelPopup;
    Ref<GameObject> Credits;
    Ref<PanelPopUp> CreditsPanel;
    Ref<GameObject> LeaderboardPanel;
    Ref<PanelSlide> LeaderboardSlider;
    Ref<Text> gameVersion;
    /// The lava's sound, which follows the sound slider.
    Ref<AudioSource> lavaRise;
    /// Found in the scene when created, unless the scene set it.
    Ref<LeaderboardManager> leaderboardManager;
    /// Says what the address, notification and language buttons did.
    Ref<AnswerBubble> answerBubble;

    void UpdateMusicVolume(float value);
    void UpdateSoundVolume(float value);
    void UpdateVibration(bool value);
    void RequestAndroidPermission();
    void UpdateLanguage();
    void OpenCredits(bool status);
    void OpenAboutGame(bool status);
    void OpenLeaderboardPanel(bool status);
    void OnDisableLeaderBoardPanel();
    void RateUs();
    void OpenPrivacyPolicy();
    void MoreGames();
    void SignOutUser();
    void DeleteUserAcount();
    void CloseSettingsMenu();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    /// Opens `url` and says so; an address that is missing or refused is reported.
    void OpenPage(const std::string& url);
    void Answer(const std::string& text);
};

/// Hands an address to the system when services are installed; false when nothing opened it.
bool OpenAddress(const std::string& url);
/// Asks the screen flow for a state by name; nothing when there is none.
void RequestScreenState(const std::string& state);

}  // namespace kolvant
