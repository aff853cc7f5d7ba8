/*
 * Turns the dialog's controls into effects: the sliders and the switch change sound, vibration and
 * their icons at once, while the buttons open pages, raise prompts or ask the screen flow for
 * another state. OnEnable and OnDisable bracket the listeners, and Start sends the stored
 * vibration state down the same path as a tap. Web pages go through OpenPage, which reports the
 * outcome in the bubble or a notice. Closing a panel hands the next step to its animation as a
 * callback.
 */
#include "settings/settings.h"

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/text.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "feedback/audio_manager.h"
#include "feedback/fireworks.h"
#include "player/game_manager.h"
#include "player/player_links.h"
#include "run/palette.h"
#include "run/run_links.h"
#include "run/sound_channels.h"
#include "run/static_strings.h"
#include "services/services.h"
#include "settings/answer_bubble.h"
#include "social/leaderboard_manager.h"
#include "ui/panel_pop_up.h"
#include "ui/panel_slide.h"
#include "ui/warning.h"

namespace kolvant {

namespace {

// Decides the icon alone: a volume of 0.005 shows the muted picture but is still passed on as
// 0.005.
constexpr float kMutedBelow = 0.01f;

// With no image, or a list too short for the index, the present picture stays.
void SetIcon(const Ref<Image>& image, const std::vector<SpritePtr>& sprites, size_t index) {
    if (image && index < sprites.size()) image->sprite = sprites[index];
}

}  // namespace

bool OpenAddress(const std::string& url) {
    ServiceHub* hub = ServiceHub::Find();
    return hub && hub->device().OpenURL(url);
}

void RequestScreenState(const std::string& state) {
    if (ScreenStates* states = ScreenStates::Current()) states->SetCanvasState(state);
}

void Settings::Awake() {
    // The address is a setting of the build; the compiled-in one stands only without it.
    if (ServiceHub* hub = ServiceHub::Find(); hub && !hub->settings().privacyPolicyUrl.empty())
        StaticStrings::PrivacyPolicy = hub->settings().privacyPolicyUrl;
    if (gameVersion) gameVersion->SetText("Version: " + Application::version());
    if (!leaderboardManager)
        leaderboardManager = GameObject::FindObjectOfType<LeaderboardManager>(true);
}

// The `this` passed along tags the listeners, so OnDisable can find them again and reopening the
// dialog does not stack a second set.
void Settings::OnEnable() {
    if (musicSlider)
        musicSlider->onValueChanged.Add([this](float v) { UpdateMusicVolume(v); }, this);
    if (soundSlider)
        soundSlider->onValueChanged.Add([this](float v) { UpdateSoundVolume(v); }, this);
    if (vibrationToggle)
        vibrationToggle->onValueChanged.Add([this](bool v) { UpdateVibration(v); }, this);
}

void Settings::OnDisable() {
    // Only what this dialog added: the scene's own listeners stay.
    if (musicSlider) musicSlider->onValueChanged.RemoveAll(this);
    if (soundSlider) soundSlider->onValueChanged.RemoveAll(this);
    if (vibrationToggle) vibrationToggle->onValueChanged.RemoveAll(this);
}

void Settings::Start() {
    // A player who never touched the switch has no stored value and starts with vibration on.
    const bool on = PlayerPrefs::GetInt(VibrationsKey, 1) == 1;
    // The switch shows the stored state; the call below does the rest (and clicks once).
    if (vibrationToggle) vibrationToggle->SetIsOnWithoutNotify(on);
    UpdateVibration(on);
}

void Settings::UpdateMusicVolume(float value) {
    if (AudioManager* audio = AudioManager::Instance()) audio->SetMusicVolume(value);
    SetIcon(musicImage, MusicIcons, value < kMutedBelow ? 1 : 0);
}

void Settings::UpdateSoundVolume(float value) {
    if (AudioManager* audio = AudioManager::Instance()) audio->SoundVolume = value;
    // The lava's source is set here as well, because changing the manager's SoundVolume field does
    // not touch this source by itself.
    if (lavaRise) lavaRise->volume = value;
    SetIcon(soundImage, SoundIcons, value < kMutedBelow ? 1 : 0);
}

// Runs for the stored state as well as for a tap, so it redraws the whole switch from `value` and
// relies on nothing drawn before: knob at x 50 for on, -50 for off.
void Settings::UpdateVibration(bool value) {
    if (SoundPlayer* sound = SoundPlayer::Current())
        sound->PlayAudioClip(SoundChannel::Click, "Click");
    if (vibrationImage)
        vibrationImage->transform().SetLocalPosition({value ? 50.0f : -50.0f, -4.0f, 0.0f});
    // Both the icon list and statusColor put the on entry first, hence 0 for true.
    const size_t index = value ? 0 : 1;
    SetIcon(vibrationIcon, vibrationIconSprites, index);
    if (vibrationBckImage && index < statusColor.size())
        vibrationBckImage->color = statusColor[index];
    if (vibrationImage) vibrationImage->color = value ? Color{1, 1, 1, 1} : Palette::grey;
    PlayerPrefs::SetInt(VibrationsKey, value ? 1 : 0);
    if (GameManager* manager = GameManager::Instance()) manager->canVibrate = value;
}

void Settings::RequestAndroidPermission() {
    if (ServiceHub* hub = ServiceHub::Find()) {
        DeviceServices& device = hub->device();
        if (device.HasUserAuthorizedPermission(NotificationPermission)) {
            Answer(NotificationsOnText);
        } else {
            // The answer may come after the dialog is gone, so the callback holds a Ref and tests
            // it instead of capturing `this`.
            Ref<Settings> self(this);
            device.RequestUserPermission(NotificationPermission, [self](bool granted) {
                if (self) self->Answer(granted ? NotificationsOnText : NotificationsOffText);
            });
        }
    }
    PlayerPrefs::SetInt(NotificationsKey, 1);
    PlayerPrefs::Save();
}

void Settings::UpdateLanguage() {
    Log::Info("Language Changed");
    Answer(LanguageText);
}

// Opening shows the page at once, with fireworks when the manager has them; closing leaves the
// page active until the pop-up's callback hides it, or the closing animation would vanish with it.
void Settings::OpenCredits(bool status) {
    if (status) {
        if (Credits) Credits->SetActive(true);
        if (GameManager* manager = GameManager::Instance(); manager && manager->fireWorks)
            if (Fireworks* fireworks = manager->fireWorks->GetComponent<Fireworks>())
                fireworks->PlayFireworks(0.6f);
        return;
    }
    // A local copy lets the callback hold the page itself, with no need for this dialog to be
    // alive.
    Ref<GameObject> page = Credits;
    auto hide = [page](bool) {
        if (page) page->SetActive(false);
    };
    // Without a pop-up there is no animation to wait for, so the page is hidden directly.
    if (CreditsPanel)
        CreditsPanel->Disable(hide);
    else
        hide(false);
}

void Settings::OpenAboutGame(bool status) {
    if (status) {
        if (AboutGame) AboutGame->SetActive(true);
        return;
    }
    Ref<GameObject> page = AboutGame;
    auto hide = [page](bool) {
        if (page) page->SetActive(false);
    };
    if (AboutGamePanelPopup)
        AboutGamePanelPopup->Disable(hide);
    else
        hide(false);
}

void Settings::OpenLeaderboardPanel(bool status) {
    RequestScreenState("Leaderboard");
    if (status && leaderboardManager) leaderboardManager->OnLevelRankingLoad();
}

void Settings::OnDisableLeaderBoardPanel() {
    if (!LeaderboardSlider) {
        RequestScreenState("Menu");
        return;
    }
    // The menu state is asked for in the callback, not before the slide, so the board is not
    // replaced while it is still moving.
    LeaderboardSlider->SlideOut([](bool) { RequestScreenState("Menu"); }, SlideDirection::Right);
}

void Settings::RateUs() {
    OpenPage(StaticStrings::RateUs);
}

void Settings::OpenPrivacyPolicy() {
    OpenPage(StaticStrings::PrivacyPolicy);
}

void Settings::MoreGames() {
    OpenPage(StaticStrings::MoreGames);
}

void Settings::OpenPage(const std::string& url) {
    // An empty address is one the remote configuration has not supplied (yet); nothing opens,
    // but the player learns why.
    if (!url.empty() && OpenAddress(url))
        Answer(PageOpenedText);
    else
        NoticeBox::ShowError(PageUnavailableText);
}

void Settings::Answer(const std::string& text) {
    if (answerBubble) answerBubble->Say(text);
}

// Nothing is signed out here: the prompt is raised, and the WarningType tells it which action the
// player is confirming.
void Settings::SignOutUser() {
    if (WarningPanel) WarningPanel->UpdatePrompt(StaticStrings::SignOut, WarningType::SignOut);
}

void Settings::DeleteUserAcount() {
    if (WarningPanel) WarningPanel->UpdatePrompt(StaticStrings::ResetData, WarningType::Delete);
}

void Settings::CloseSettingsMenu() {
    if (!settings) {
        RequestScreenState("Menu");
        return;
    }
    settings->Disable([](bool) { RequestScreenState("Menu"); });
}

}  // namespace kolvant
