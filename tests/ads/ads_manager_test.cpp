// The ad manager on the embedded SDK: start-up, load/show/reload, rewards, failures, banner.
#include "ads/ads_manager.h"

#include "engine/core/game_object.h"
#include "run/run_links.h"
#include "services/services_fixture.h"
#include "support/recording_sound.h"

namespace kolvant {
namespace {

using testing::RecordingSound;

// Runs the ad manager on the services fixture, with a recorder as the current sound player so
// tests can check the clips. Tests drive time themselves: CreateManager steps past the start-up
// loads, WatchToTheEnd past a card and the reload after it.
class AdsManagerTest : public testing::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // Set before Restart so the services start with them; the expected paid lines read 1500
        // EUR.
        settings.houseAdValueMicros = 1500;
        settings.houseAdCurrency = "EUR";
        Restart();
        sound = &GameObject::Create("Audio").AddComponent<RecordingSound>();
        SoundPlayer::SetCurrent(sound);
    }
    void TearDown() override {
        // The player was set from a plain pointer to the recorder, so it is cleared before the
        // base class tears down.
        SoundPlayer::SetCurrent(nullptr);
        ServicesTest::TearDown();
    }

    AdsManager& CreateManager() {
        manager = &GameObject::Create("Ads").AddComponent<AdsManager>();
        Frames(5);  // Start's requests are answered
        return *manager;
    }
    /// Runs the showing card to its end and closes it.
    void WatchToTheEnd(float seconds) {
        // The extra 0.1 s carries the clock past the card's end; the five frames after closing
        // leave time for the replacement advert to load.
        engine->RunFor(seconds + 0.1f, 0.01f);
        ASSERT_TRUE(hub->ads().CloseCard());
        Frames(5);
    }

    RecordingSound* sound = nullptr;
    AdsManager* manager = nullptr;
};

TEST_F(AdsManagerTest, StartUpInitialisesAndLoadsBothKindsButNoBanner) {
    AdsManager& ads = CreateManager();
    EXPECT_EQ(ads.interId, settings.interstitialAdUnitId);
    EXPECT_EQ(ads.rewardedId, settings.rewardedAdUnitId);
    EXPECT_EQ(ads.bannerId, settings.bannerAdUnitId);
    // Asserted rather than expected, because the advert is dereferenced further down.
    ASSERT_TRUE(ads.interstitialAd);
    ASSERT_TRUE(ads.rewardedAd);
    EXPECT_FALSE(ads.bannerView);
    EXPECT_EQ(ads.keyword.size(), 18u);
    EXPECT_EQ(hub->ads().LastRequest().Keywords, std::vector<std::string>{ads.keyword});

    const auto lines = log.Messages(LogLevel::Info);
    const std::vector<std::string> expected{
        "Ads Initialised !!",
        "Interstitial ad loaded !!" + ads.interstitialAd->GetResponseInfo().ToString(),
        "Rewarded ad loaded !!"};
    // Each line must occur exactly once, but their order and other info lines are left open.
    for (const auto& line : expected)
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
}

// Both loads fail without a connection and nothing retries; a later rewarded request must answer
// false at once instead of waiting for a load.
TEST_F(AdsManagerTest, OfflineStartFailsBothLoadsAndNeverRetries) {
    hub->controls().SetOffline(true);
    AdsManager& ads = CreateManager();
    const std::string error = "Code: 2, Message: Network error: no connection";
    EXPECT_TRUE(log.Contains("Interstitial ad failed to load" + error));
    EXPECT_TRUE(log.Contains("Rewarded failed to load" + error));
    EXPECT_FALSE(ads.interstitialAd);
    EXPECT_FALSE(ads.rewardedAd);

    // Back online, nothing asks again: both kinds stay empty until the next start.
    hub->controls().SetOffline(false);
    // Long enough for a retry to show itself, if there were one.
    Frames(200);
    ads.ShowInterstitialAd();
    std::vector<bool> answers;
    ads.ShowRewardedAdInGame([&](bool granted) { answers.push_back(granted); });
    EXPECT_EQ(answers, std::vector<bool>{false});  // at once, without a frame
    ads.ShowRewardedAdInGame({});                  // an empty callback is allowed
    Frames(10);
    EXPECT_EQ(log.Count("Intersititial ad not ready!!"), 1u);
    EXPECT_FALSE(ads.interstitialAd);
    EXPECT_FALSE(ads.rewardedAd);
    EXPECT_FALSE(log.Contains("Rewarded ad loaded !!"));
    EXPECT_FALSE(hub->ads().ShowingCard());
    EXPECT_TRUE(sound->played.empty());
}

TEST_F(AdsManagerTest, AShownInterstitialLogsItsEventsAndIsReplacedWhenClosed) {
    AdsManager& ads = CreateManager();
    // Holding the first advert keeps it alive after the manager replaces it, so IsDestroyed can
    // still be asked.
    auto first = ads.interstitialAd;
    // Start-up lines are dropped because the whole log is compared below.
    log.Clear();
    ads.ShowInterstitialAd();
    Frames(2);
    ads.ShowInterstitialAd();  // already showing: not ready
    hub->ads().ClickCard();
    WatchToTheEnd(settings.interstitialCardSeconds);

    EXPECT_TRUE(first->IsDestroyed());
    ASSERT_TRUE(ads.interstitialAd);
    EXPECT_NE(ads.interstitialAd, first);
    // The order is fixed: the refused second show falls between the paid line and the click, and
    // the last line comes from the replacement advert.
    const std::vector<std::string> expected{
        "Interstitial ad full screen content opened.",
        "Interstitial ad recorded an impression.",
        "Interstitial ad paid 1500 EUR.",
        "Intersititial ad not ready!!",
        "Interstitial ad was clicked.",
        "Interstitial ad full screen content closed.",
        "Interstitial ad loaded !!" + ads.interstitialAd->GetResponseInfo().ToString()};
    EXPECT_EQ(log.Messages(), expected);
}

// The reward is given when the countdown ends, not when the card closes, and comes just once per
// advert.
TEST_F(AdsManagerTest, AnEarnedRewardPlaysSuccessThenAnswersTrueOnce) {
    AdsManager& ads = CreateManager();
    auto first = ads.rewardedAd;
    std::vector<bool> answers;
    ads.ShowRewardedAdInGame([&](bool granted) {
        answers.push_back(granted);
        EXPECT_EQ(sound->played, (RecordingSound::Played{{5, "Success"}}));  // the clip comes first
    });
    EXPECT_TRUE(answers.empty());
    engine->RunFor(settings.rewardedCardSeconds + 0.1f, 0.01f);
    EXPECT_EQ(answers, std::vector<bool>{true});

    // While the card still shows, the used advert cannot be shown again.
    ads.ShowRewardedAdInGame([&](bool granted) { answers.push_back(granted); });
    // The second request answers false at once and leaves the first answer as it is.
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));

    ASSERT_TRUE(hub->ads().CloseCard());
    Frames(5);
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_TRUE(log.Contains("Rewarded ad paid 1500 EUR."));
    EXPECT_EQ(log.Count("Rewarded ad full screen content closed."), 1u);
    // One load from start-up and one after closing.
    EXPECT_EQ(log.Count("Rewarded ad loaded !!"), 2u);
    ASSERT_TRUE(ads.rewardedAd);
    EXPECT_NE(ads.rewardedAd, first);
    EXPECT_TRUE(ads.rewardedAd->CanShowAd());
}

// Two ways to miss a reward run in sequence on one manager: closing early, then a show that fails.
// Neither calls back nor plays a clip, and each brings exactly one new advert.
TEST_F(AdsManagerTest, ARewardedAdvertClosedEarlyOrFailingToOpenNeverAnswersAndReloadsOnce) {
    AdsManager& ads = CreateManager();
    int answers = 0;

    ads.ShowRewardedAdInGame([&](bool) { ++answers; });
    Frames(10);
    ASSERT_TRUE(hub->ads().CloseCard());  // before the countdown ends
    // Runs past the full card length, so a reward still due from the closed card would be caught.
    engine->RunFor(settings.rewardedCardSeconds + 1, 0.01f);
    EXPECT_EQ(log.Count("Rewarded ad loaded !!"), 2u);
    ASSERT_TRUE(ads.rewardedAd);

    // Makes the next show fail with code 7; that code and text must reach the error log.
    hub->controls().Inject("ads.show", InjectedFailure::Fault, 7, "Show refused");
    ads.ShowRewardedAdInGame([&](bool) { ++answers; });
    engine->RunFor(settings.rewardedCardSeconds + 1, 0.01f);
    EXPECT_EQ(log.Messages(LogLevel::Error),
              std::vector<std::string>{"Rewarded ad failed to open full screen content with error "
                                       ": Code: 7, Message: Show refused"});
    // Three loads: start-up, after the early close, after the failed show. The failed show never
    // opened, so the closed line stays at one.
    EXPECT_EQ(log.Count("Rewarded ad loaded !!"), 3u);
    EXPECT_EQ(log.Count("Rewarded ad full screen content closed."), 1u);

    EXPECT_EQ(answers, 0);
    EXPECT_TRUE(sound->played.empty());
    EXPECT_TRUE(ads.rewardedAd->CanShowAd());
}

// A failed show has to replace the advert just as a closed one does, so the next request has
// something to show.
TEST_F(AdsManagerTest, AnInterstitialFailingToOpenLogsAnErrorAndReloads) {
    AdsManager& ads = CreateManager();
    auto first = ads.interstitialAd;
    hub->controls().Inject("ads.show", InjectedFailure::Fault, 5, "Busy");
    ads.ShowInterstitialAd();
    Frames(5);
    EXPECT_EQ(log.Messages(LogLevel::Error),
              std::vector<std::string>{"Interstitial ad failed to open full screen content with "
                                       "error : Code: 5, Message: Busy"});
    ASSERT_TRUE(ads.interstitialAd);
    EXPECT_NE(ads.interstitialAd, first);
    EXPECT_FALSE(log.Contains("Interstitial ad full screen content opened."));
}

// The shop path answers with a log line and a clip instead of a callback.
TEST_F(AdsManagerTest, ShopRewardLogsAndPlaysShopBuyOrReportsNotReady) {
    AdsManager& ads = CreateManager();
    ads.ShowRewardedAd(100);
    WatchToTheEnd(settings.rewardedCardSeconds);
    EXPECT_EQ(log.Count("Give reward to player !!"), 1u);
    EXPECT_EQ(sound->played, (RecordingSound::Played{{1, "ShopBuy"}}));

    // Dropping the advert by hand gives the same state as one not loaded yet.
    ads.rewardedAd.reset();
    ads.ShowRewardedAd(100);
    EXPECT_EQ(log.Count("Rewarded ad not ready"), 1u);
}

TEST_F(AdsManagerTest, BannerLoadsAtTheTopReplacesTheOldOneAndLogsFailures) {
    AdsManager& ads = CreateManager();
    log.Clear();
    ads.LoadBannerAd();
    ASSERT_TRUE(ads.bannerView);
    EXPECT_EQ(ads.bannerView->Position(), AdPosition::Top);
    EXPECT_EQ(ads.bannerView->AdUnitId(), settings.bannerAdUnitId);
    Frames(5);
    ads.bannerView->Click();
    const std::vector<std::string> expected{
        "Loading banner Ad !!",
        "Banner view loaded an ad with response : " + ads.bannerView->GetResponseInfo()->ToString(),
        "Banner view recorded an impression.", "Banner view paid 1500 EUR.",
        "Banner view was clicked."};
    EXPECT_EQ(log.Messages(), expected);

    log.Clear();
    hub->controls().Inject("ads.loadBanner", InjectedFailure::Fault, 3, "No fill");
    // Loading again destroys the banner in place first, hence the destroying line before the
    // loading line.
    ads.LoadBannerAd();
    EXPECT_EQ(ads.bannerView->GetResponseInfo(), nullptr);  // a new banner, not yet loaded
    Frames(5);
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"Destroying banner Ad", "Loading banner Ad !!",
                                        "Banner view failed to load an ad with error : "
                                        "Code: 3, Message: No fill"}));
    // Of the three lines, the failure alone is at error level.
    EXPECT_EQ(log.Messages(LogLevel::Error).size(), 1u);

    ads.DestroyBannerAd();
    ads.DestroyBannerAd();  // nothing left: no second line
    EXPECT_FALSE(ads.bannerView);
    // The log was cleared before the second load, so the two lines are the replacement and the
    // first DestroyBannerAd.
    EXPECT_EQ(log.Count("Destroying banner Ad"), 2u);
}

TEST_F(AdsManagerTest, AnswersArrivingAfterTheManagerIsGoneAreDropped) {
    // Not built through CreateManager, whose five frames would let the answers arrive before the
    // object is destroyed.
    manager = &GameObject::Create("Ads").AddComponent<AdsManager>();
    Frames(1);  // requests sent, not yet answered
    Object::Destroy(manager->gameObject());
    Frames(10);
    EXPECT_FALSE(log.Contains("Rewarded ad loaded !!"));
    EXPECT_FALSE(log.Contains("Interstitial ad failed to load"));
}

}  // namespace
}  // namespace kolvant
