// The settings dialog's controls, the rating prompt's run counter, permissions and sharing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/transform.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_builder.h"
#include "settings/permissions.h"
#include "settings/rate_us.h"
#include "settings/settings.h"
#include "settings/settings_screens.h"
#include "settings/share_game.h"
#include "settings_fixture.h"
#include "ui/game_screens.h"
#include "ui/panel_manager.h"

namespace kolvant {
namespace {

// The expected values follow 5 + d * (2 + d / 3) in whole numbers, cut off at 40: four dismissals
// give 5 + 4 * 3 = 17, and nine would give 50, so 40 comes back. The second and third arguments
// are the lower and upper bounds.
TEST(RateIntervalTest, GrowsWithEachPostponementUpToForty) {
    const std::vector<int> expected = {5, 7, 9, 14, 17, 20, 29, 33, 37, 40, 40, 40};
    for (int d = 0; d < static_cast<int>(expected.size()); ++d)
        EXPECT_EQ(RateIntervalFor(d, 5, 40), expected[d]) << "dismissals " << d;
    // Stored counts are outside data: nonsense stays within the bounds.
    EXPECT_EQ(RateIntervalFor(-7, 5, 40), 5);
    // Multiplying a count this large by a step would leave the range of int, so the result has to
    // reach the upper bound without wrapping to a negative interval.
    EXPECT_EQ(RateIntervalFor(2'000'000'000, 5, 40), 40);
}

// Joins a real panel manager to a real rating prompt, so the tests reach the prompt through canvas
// state changes instead of showing it themselves.
class RatePromptTest : public testing::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        GameScreens screens = BuildGameScreens({}, {});
        manager = screens.manager;
        prompt = BuildRatePrompt(screens.canvas->transform());
        manager->ratePanel = prompt.rateUs;
        // With nothing stored yet, loading yields the interval for zero dismissals, which is the 5
        // that the first test starts from.
        prompt.rateUs->LoadRateInterval();
    }
    /// A run starts, then the player returns to the menu.
    void PlayRun() {
        // The run is counted before the canvas leaves the menu, so the return to "Menu" already
        // sees the lowered number. With 5 armed, the fifth call finds 0 and the prompt opens.
        prompt.rateUs->DecreaseRateInterval();
        manager->SetCanvasState("Game");
        manager->SetCanvasState("Menu");
        Frames(1);
    }
    bool Shown() const { return prompt.root->activeSelf(); }
    // Waits after the press because Shown() reads the active flag of the root, which is expected
    // to drop once the closing has played out.
    void Answer(Button* button) {
        button->Press();
        Frames(60);  // the closing animation
    }

    PanelManager* manager = nullptr;
    RatePromptScreen prompt;
};

TEST_F(RatePromptTest, ShowsAfterTheFifthRunAndOnEveryMenuReturnUntilAnswered) {
    EXPECT_EQ(prompt.rateUs->currentRateInterval, 5);
    for (int run = 1; run <= 4; ++run) {
        PlayRun();
        EXPECT_FALSE(Shown()) << "after run " << run;
    }
    PlayRun();
    EXPECT_TRUE(Shown());
    // The used-up interval is also written to the preferences, so a restart at this point would
    // still owe the player the prompt.
    EXPECT_EQ(PlayerPrefs::GetInt(RateUs::RateCountKey), 0);
    // Dismissed by any other way than its buttons, it comes back with the menu.
    prompt.root->SetActive(false);
    // A sixth run starts with the counter already at 0. It has to stay there and not slip to -1,
    // and the prompt has to open again because neither button was pressed.
    PlayRun();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(prompt.rateUs->currentRateInterval, 0);
}

// Postponing raises the dismissal count and arms the interval for the new count: 1 gives 7, 2
// gives 9 and 3 gives 14.
TEST_F(RatePromptTest, PostponingThreeTimesArmsSevenNineAndFourteenRuns) {
    for (int run = 0; run < 5; ++run) PlayRun();
    std::vector<int> intervals;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Shown());
        Answer(prompt.laterButton);
        EXPECT_FALSE(Shown());
        intervals.push_back(prompt.rateUs->currentRateInterval);
        // Plays exactly the armed number of runs, which brings the counter back to 0 and opens the
        // prompt for the next pass. After the last pass the 14 runs are used up as well.
        for (int run = 0; run < intervals.back(); ++run) PlayRun();
    }
    EXPECT_EQ(intervals, (std::vector<int>{7, 9, 14}));
    EXPECT_EQ(PlayerPrefs::GetInt(RateUs::DismissCountKey), 3);

    // A later launch reads both counts back.
    RateUs& reloaded = GameObject::Create("Reloaded").AddComponent<RateUs>();
    reloaded.LoadRateInterval();
    EXPECT_EQ(reloaded.dismissCount, 3);
    // The stored 0 is a real value and must not be taken for a missing one. Working the interval
    // out again from three dismissals would give 14 here.
    EXPECT_EQ(reloaded.currentRateInterval, 0);
}

TEST_F(RatePromptTest, RatingOpensTheStoreHidesAtOnceAndReArms) {
    for (int run = 0; run < 5; ++run) PlayRun();
    // Set by hand so that the re-armed interval can be told from the first one: three dismissals
    // give 14, while none would give 5.
    prompt.rateUs->dismissCount = 3;
    // No store address yet: nothing opens, the prompt still re-arms.
    prompt.rateButton->Press();
    // No frame runs between the press and this check, so rating has to hide the prompt directly,
    // unlike postponing, which is given 60 frames to close.
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(device().openedUrls.empty());
    EXPECT_EQ(prompt.rateUs->currentRateInterval, 14);
    EXPECT_EQ(PlayerPrefs::GetInt(RateUs::RateCountKey), 14);
    // Rating arms the next interval from the present count but leaves that count alone; postponing
    // is what raises it.
    EXPECT_EQ(prompt.rateUs->dismissCount, 3);

    // The prompt was built while the address was empty, so the press has to read it at that moment
    // and not keep a copy from its creation.
    StaticStrings::RateUs = "https://store.example.com/kolvant";
    prompt.root->SetActive(true);
    prompt.rateButton->Press();
    EXPECT_EQ(device().openedUrls, std::vector<std::string>{StaticStrings::RateUs});
}

class SettingsDialogTest : public testing::SettingsTest {
protected:
    SettingsScreen Build() {
        GameObject& canvas = ui::Canvas("C").Build();
        SettingsScreen s = BuildSettingsScreen(canvas.transform());
        lava = &GameObject::Create("Lava").AddComponent<AudioSource>();
        // The lava source is handed over while the dialog is being set up, before the tests
        // activate the root and run its first frame.
        s.settings->lavaRise = lava;
        return s;
    }
    AudioSource* lava = nullptr;
};

TEST_F(SettingsDialogTest, SlidersSetTheVolumesAndShowTheMutedIconBelowOneHundredth) {
    SettingsScreen s = Build();
    s.root->SetActive(true);
    Frames(1);
    struct Case {
        float value;
        // Index into MusicIcons and SoundIcons: 0 is the sounding icon, 1 the muted one.
        size_t icon;
    };
    // The pair 0.0099 and 0.01 pins the limit: the lower value is muted, while 0.01 itself still
    // counts as audible. The volume is passed on unchanged in both cases, so a muted icon does not
    // mean a volume of zero.
    for (Case c : {Case{0.0f, 1}, Case{0.0099f, 1}, Case{0.01f, 0}, Case{0.5f, 0}, Case{1.0f, 0}}) {
        s.musicSlider->SetValue(c.value);
        s.soundSlider->SetValue(c.value);
        EXPECT_EQ(s.settings->musicImage->sprite, s.settings->MusicIcons[c.icon]) << c.value;
        EXPECT_EQ(s.settings->soundImage->sprite, s.settings->SoundIcons[c.icon]) << c.value;
        EXPECT_FLOAT_EQ(audio->MusicVolume, c.value);
        EXPECT_FLOAT_EQ(music->volume, c.value);
        EXPECT_FLOAT_EQ(audio->SoundVolume, c.value);
        EXPECT_FLOAT_EQ(lava->volume, c.value);
    }
    // Hidden, the dialog no longer listens.
    s.root->SetActive(false);
    s.musicSlider->SetValue(0.3f);
    // The 1.0 is left from the last case of the loop; a dialog still listening would have written
    // 0.3.
    EXPECT_FLOAT_EQ(audio->MusicVolume, 1.0f);
}

TEST_F(SettingsDialogTest, VibrationSwitchStoresTheChoiceAndSilencesHaptics) {
    // Stored before the dialog is built, so its first frame has a choice to restore that differs
    // from the switched-on state.
    PlayerPrefs::SetInt(Settings::VibrationsKey, 0);
    SettingsScreen s = Build();
    s.root->SetActive(true);
    Frames(1);
    Settings& st = *s.settings;
    // The first start restores the stored choice, clicking once.
    EXPECT_EQ(sound->Count(0, "Click"), 1u);
    EXPECT_FALSE(s.vibrationToggle->isOn());
    EXPECT_FALSE(games->canVibrate);
    EXPECT_EQ(st.vibrationImage->transform().localPosition(), Vector3(-50, -4, 0));
    EXPECT_EQ(st.vibrationImage->color, Color(0.5f, 0.5f, 0.5f, 1));
    // In statusColor and vibrationIconSprites index 1 is the look for off and index 0 the look for
    // on, the reverse of the stored 0 and 1.
    EXPECT_EQ(st.vibrationBckImage->color, st.statusColor[1]);
    EXPECT_EQ(st.vibrationIcon->sprite, st.vibrationIconSprites[1]);
    games->Vibrate(HapticType::Heavy);
    EXPECT_TRUE(device().haptics.empty());

    s.vibrationToggle->SetIsOn(true);
    EXPECT_EQ(PlayerPrefs::GetInt(Settings::VibrationsKey), 1);
    EXPECT_TRUE(games->canVibrate);
    EXPECT_EQ(st.vibrationImage->transform().localPosition(), Vector3(50, -4, 0));
    EXPECT_EQ(st.vibrationImage->color, Color::White());
    EXPECT_EQ(st.vibrationBckImage->color, st.statusColor[0]);
    EXPECT_EQ(st.vibrationIcon->sprite, st.vibrationIconSprites[0]);
    games->Vibrate(HapticType::Heavy);
    EXPECT_EQ(device().haptics, std::vector<std::string>{"heavy"});

    s.vibrationToggle->SetIsOn(false);
    EXPECT_EQ(PlayerPrefs::GetInt(Settings::VibrationsKey), 0);
    games->Vibrate(HapticType::Heavy);
    // Still the one entry from the switched-on stretch, so the request made after switching off
    // did not reach the device.
    EXPECT_EQ(device().haptics.size(), 1u);
    // One click from restoring the stored choice and one for each of the two switches made here.
    EXPECT_EQ(sound->Count(0, "Click"), 3u);
}

class PermissionsTest : public testing::SettingsTest {};

TEST_F(PermissionsTest, NotificationPermissionIsTestedWhenTheSceneStarts) {
    struct Case {
        bool held;
        int stored;
        size_t requests;
    };
    for (Case c : {Case{true, 1, 0}, Case{false, 0, 1}}) {
        hub->device().SetPermissionAnswer(Settings::NotificationPermission, c.held);
        // Requests pile up on the device across both cases, so the difference from this count is
        // what belongs to the current one.
        const size_t before = device().permissionRequests.size();
        GameObject::Create("Permissions").AddComponent<Permissions>();
        Frames(1);
        // The default of -1 tells a key that was not written apart from a stored 0, which is the
        // expected result when the permission is not held.
        EXPECT_EQ(PlayerPrefs::GetInt(Settings::NotificationsKey, -1), c.stored) << c.held;
        EXPECT_EQ(device().permissionRequests.size() - before, c.requests) << c.held;
    }
}

TEST_F(PermissionsTest, StoragePermissionFollowsTheSystemDescription) {
    EXPECT_EQ(StoragePermissionFor("Android 13 (API 33)"), "android.permission.READ_MEDIA_IMAGES");
    for (const char* os :
         {"Android 12 (API 32)", "Android 14 (API 34)", "Android 1", "Linux 6.1 x86_64", ""})
        EXPECT_EQ(StoragePermissionFor(os), "android.permission.WRITE_EXTERNAL_STORAGE") << os;

    Permissions& p = GameObject::Create("Permissions").AddComponent<Permissions>();
    DeviceFacts facts = hub->device().Facts();
    facts.operatingSystem = "Android 13 (API 33)";
    hub->device().OverrideFacts(facts);
    hub->device().SetPermissionAnswer("android.permission.READ_MEDIA_IMAGES", false);
    // The permission is not held at this point, so the empty request list is owed to the platform
    // flag alone.
    p.isAndroid = false;
    p.RequestStoragePermission();
    EXPECT_TRUE(device().permissionRequests.empty());
    p.isAndroid = true;
    p.RequestStoragePermission();
    EXPECT_EQ(device().permissionRequests,
              std::vector<std::string>{"android.permission.READ_MEDIA_IMAGES"});
}

TEST_F(PermissionsTest, TheSettingsButtonAsksOnlyWhenNotHeldAndRecordsTheAsk) {
    Settings& st = GameObject::Create("Settings").AddComponent<Settings>();
    st.RequestAndroidPermission();
    EXPECT_TRUE(device().permissionRequests.empty());
    hub->device().SetPermissionAnswer(Settings::NotificationPermission, false);
    st.RequestAndroidPermission();
    EXPECT_EQ(device().permissionRequests,
              std::vector<std::string>{Settings::NotificationPermission});
    // The answer was a refusal, yet 1 is stored: this path records that the player was asked,
    // while the check at scene start stores 0 for a permission that is not held.
    EXPECT_EQ(PlayerPrefs::GetInt(Settings::NotificationsKey), 1);
}

TEST_F(PermissionsTest, ShareSendsTheInvitationWithTheStoreAddressOfItsCreation) {
    StaticStrings::RateUs = "https://store.example.com/kolvant";
    ShareGame& share = GameObject::Create("Share").AddComponent<ShareGame>();
    // Changed after the component exists. The text must still end with the first address, so it is
    // taken at creation, unlike the rating button, which reads it when pressed.
    StaticStrings::RateUs = "https://store.example.com/other";
    EXPECT_TRUE(share.Share());
    ASSERT_EQ(device().shared.size(), 1u);
    const std::string& text = device().shared[0];
    EXPECT_TRUE(text.starts_with("Kolvant"));
    EXPECT_TRUE(text.ends_with("Download it now: https://store.example.com/kolvant")) << text;
}

}  // namespace
}  // namespace kolvant
