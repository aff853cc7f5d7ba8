// Device services on the desktop.
#include "services_fixture.h"

namespace kolvant {
namespace {

using testing::ServicesTest;

TEST(DeviceTest, OnlyHttpAndHttpsAddressesOpen) {
    const std::pair<const char*, bool> cases[] = {
        {"https://kolvant.local/privacy", true},
        {"HTTP://kolvant.local", true},
        {"http://kolvant.local:8080/x?y#z", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"market://details?id=x", false},
        {"https://", false},
        {"https:///path", false},
        {"https://kolvant.local/a b", false},
        {"https://kolvant.local/\n", false},
        {"", false},
        {"kolvant.local", false},
    };
    for (auto [url, ok] : cases) EXPECT_EQ(IsOpenableUrl(url), ok) << url;
}

TEST_F(ServicesTest, DeviceRecordsWhatItWasAskedToDo) {
    auto& d = hub->device();
    d.Impact(HapticImpact::Light);
    d.Impact(HapticImpact::Heavy);
    d.Vibrate();
    EXPECT_TRUE(d.OpenURL("https://kolvant.local/store"));
    // A refused address returns false and leaves no trace: openedUrls below holds just the store
    // page.
    EXPECT_FALSE(d.OpenURL("file:///tmp/x"));
    EXPECT_TRUE(d.ShareText("Play Kolvant", "Share via"));
    EXPECT_EQ(d.History().haptics, (std::vector<std::string>{"light", "heavy", "vibrate"}));
    EXPECT_EQ(d.History().openedUrls, std::vector<std::string>{"https://kolvant.local/store"});
    EXPECT_EQ(d.History().shared, std::vector<std::string>{"Play Kolvant"});

    const std::string perm = "android.permission.POST_NOTIFICATIONS";
    EXPECT_TRUE(d.HasUserAuthorizedPermission(perm));
    // Permissions count as granted until an answer is set. The optional below tells "not answered
    // yet" from "answered no", which a plain bool could not.
    d.SetPermissionAnswer(perm, false);
    std::optional<bool> answer;
    d.RequestUserPermission(perm, [&](bool granted) { answer = granted; });
    EXPECT_FALSE(answer);  // answered on a later frame
    Frames(1);
    EXPECT_EQ(answer, false);

    EXPECT_GT(d.ProcessorCount(), 0);
    EXPECT_GT(d.SystemMemorySizeMB(), 0);
    EXPECT_FALSE(d.OperatingSystem().empty());
    d.OverrideFacts({"Android 13", 8192, 8, "Adreno 640"});
    EXPECT_EQ(d.GraphicsDeviceName(), "Adreno 640");

    d.Quit();
    EXPECT_TRUE(engine->quitRequested);
}

// The loop makes 10800 calls. Its last index, 10799, leaves 2 when divided by 3 and so is a medium
// one, preceded by a light one; with the final vibrate the list must end in light, medium,
// vibrate. The oldest entries are the ones dropped.
TEST_F(ServicesTest, ALongSessionKeepsOnlyTheLatestHaptics) {
    auto& d = hub->device();
    // A jump and a knock or two per second, for an hour.
    for (int i = 0; i < 3 * 3600; ++i)
        d.Impact(i % 3 == 2 ? HapticImpact::Medium : HapticImpact::Light);
    d.Vibrate();
    const auto& haptics = d.History().haptics;
    ASSERT_EQ(haptics.size(), DeviceHistory::kMaxHaptics);
    EXPECT_EQ(haptics.back(), "vibrate");
    EXPECT_EQ(haptics[haptics.size() - 2], "medium");
    EXPECT_EQ(haptics[haptics.size() - 3], "light");
}

}  // namespace
}  // namespace kolvant
