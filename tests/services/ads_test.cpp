// The embedded ads SDK: loads, house cards with their countdown, rewards, failures.
#include "services_fixture.h"

namespace kolvant {
namespace {

using testing::ServicesTest;

// Ads are loaded, shown and timed out by stepping the engine, with the hub's ads service standing
// in for the player who clicks or closes the card. LoadAd turns the callback answer into a return
// value, and Watch turns an ad's events into a list of words, so a case can compare the whole
// sequence at once. Settings and injected failures have to be in place before the step they are
// meant to affect.
class AdsTest : public ServicesTest {
protected:
    // Returns null when the load fails, with the reason in `error`; on success `error` is emptied.
    // The callback writes to locals of this method, so the answer has to come before it returns,
    // and the loop gives it up to ten frames.
    template <class Ad>
    std::shared_ptr<Ad> LoadAd(const std::string& id, std::optional<LoadAdError>* error = nullptr) {
        std::shared_ptr<Ad> loaded;
        bool answered = false;
        Ad::Load(id, AdRequest{{"kolvant-arcade-key"}},
                 [&](std::shared_ptr<Ad> ad, std::optional<LoadAdError> e) {
                     loaded = std::move(ad);
                     answered = true;
                     if (error) *error = e;
                 });
        for (int i = 0; i < 10 && !answered; ++i) Frames(1);
        EXPECT_TRUE(answered);
        return loaded;
    }
    // In order of arrival, from every watched ad together; an ad that was not passed to Watch
    // leaves no trace here.
    std::vector<std::string> events;
    void Watch(FullScreenAd& ad) {
        ad.OnAdFullScreenContentOpened += [this] { events.push_back("opened"); };
        ad.OnAdImpressionRecorded += [this] { events.push_back("impression"); };
        ad.OnAdPaid += [this](const AdValue& v) { events.push_back("paid " + v.CurrencyCode); };
        ad.OnAdClicked += [this] { events.push_back("clicked"); };
        ad.OnAdFullScreenContentClosed += [this] { events.push_back("closed"); };
        ad.OnAdFullScreenContentFailed += [this](const AdError&) { events.push_back("failed"); };
    }
};

TEST_F(AdsTest, AnInterstitialShowsACardThatClosesAfterItsCountdown) {
    bool initialised = false;
    MobileAds::Initialize([&](const InitializationStatus& s) { initialised = s.Ready; });
    auto ad = LoadAd<InterstitialAd>(settings.interstitialAdUnitId);
    // Checked after the load, by which time the initialisation must have been reported too.
    EXPECT_TRUE(initialised);
    ASSERT_TRUE(ad);
    EXPECT_EQ(hub->ads().LastRequest().Keywords, std::vector<std::string>{"kolvant-arcade-key"});
    EXPECT_NE(ad->GetResponseInfo().ToString().find(ad->GetResponseInfo().ResponseId),
              std::string::npos);
    Watch(*ad);
    ASSERT_TRUE(ad->CanShowAd());
    ad->Show();
    // An ad is used up by Show itself, before a frame has run to open its card.
    EXPECT_FALSE(ad->CanShowAd());
    Frames(1);
    auto card = hub->ads().ShowingCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->format, AdFormat::Interstitial);
    EXPECT_FALSE(hub->ads().CloseCard());  // not before the countdown
    // A click neither closes the card nor cuts the countdown short.
    hub->ads().ClickCard();
    // The extra 0.1 takes the run clearly past the end of the countdown.
    engine->RunFor(settings.interstitialCardSeconds + 0.1f, 0.01f);
    EXPECT_TRUE(hub->ads().ShowingCard()->canClose);
    EXPECT_TRUE(hub->ads().CloseCard());
    EXPECT_FALSE(hub->ads().ShowingCard());
    // The exact list also shows that each event came once, and that the refused CloseCard raised
    // no "closed".
    EXPECT_EQ(events,
              (std::vector<std::string>{"opened", "impression", "paid USD", "clicked", "closed"}));

    ad->Show();  // used up: fails to open
    Frames(2);
    EXPECT_EQ(events.back(), "failed");
}

TEST_F(AdsTest, ARewardComesOnlyWhenTheCountdownCompletes) {
    auto early = LoadAd<RewardedAd>(settings.rewardedAdUnitId);
    ASSERT_TRUE(early);
    int rewards = 0;
    early->Show([&](const Reward&) { ++rewards; });
    Frames(5);
    EXPECT_TRUE(hub->ads().CloseCard());  // closing early is allowed, and forfeits the reward
    // Runs past the full countdown, so a forfeited reward that was merely late would still be
    // caught.
    engine->RunFor(settings.rewardedCardSeconds + 1, 0.01f);
    EXPECT_EQ(rewards, 0);

    auto full = LoadAd<RewardedAd>(settings.rewardedAdUnitId);
    full->Show([&](const Reward&) { ++rewards; });
    engine->RunFor(settings.rewardedCardSeconds + 0.1f, 0.01f);
    // The card is still open here: the reward comes with the end of the countdown and does not
    // wait for the close.
    EXPECT_EQ(rewards, 1);
    EXPECT_TRUE(hub->ads().ShowingCard()->rewardEarned);
    EXPECT_TRUE(hub->ads().CloseCard());

    // The failure is tied to showing, so the load that follows still has to give an ad.
    hub->controls().Inject("ads.show", InjectedFailure::Fault, 9, "cannot open");
    auto failing = LoadAd<RewardedAd>(settings.rewardedAdUnitId);
    Watch(*failing);
    failing->Show([&](const Reward&) { ++rewards; });
    engine->RunFor(settings.rewardedCardSeconds + 1, 0.01f);
    // Only this ad was watched, and it never opened, so "failed" stands alone. The count below
    // stays at 1, from the completed card.
    EXPECT_EQ(events, std::vector<std::string>{"failed"});
    EXPECT_EQ(rewards, 1);
}

TEST_F(AdsTest, LoadsFailWithoutNetworkFillOrAValidUnitId) {
    std::optional<LoadAdError> error;
    hub->controls().SetOffline(true);
    EXPECT_FALSE(LoadAd<InterstitialAd>(settings.interstitialAdUnitId, &error));
    ASSERT_TRUE(error);
    EXPECT_NE(error->ToString().find("Network"), std::string::npos);
    // Back online first, or the next failures could be put down to the network.
    hub->controls().SetOffline(false);

    EXPECT_FALSE(LoadAd<RewardedAd>("ads-unit-1", &error));
    // The fill rate is changed before Restart, so the restarted services begin with it. At 0 even
    // a valid unit id gets no ad.
    settings.interstitialFillRate = 0;
    Restart();
    EXPECT_FALSE(LoadAd<InterstitialAd>(settings.interstitialAdUnitId, &error));
    EXPECT_EQ(error->Message, "No fill");
}

TEST_F(AdsTest, ABannerLoadsAtTheTop) {
    auto banner =
        std::make_unique<BannerView>(settings.bannerAdUnitId, AdSize::Banner(), AdPosition::Top);
    bool loaded = false;
    banner->OnBannerAdLoaded += [&] { loaded = true; };
    banner->LoadAd({});
    Frames(3);
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(banner->IsVisible());
    EXPECT_EQ(banner->Position(), AdPosition::Top);

    auto gone =
        std::make_unique<BannerView>(settings.bannerAdUnitId, AdSize::Banner(), AdPosition::Top);
    gone->LoadAd({});
    gone.reset();  // destroyed while loading: the answer is dropped
    // No check follows: these frames are when the answer would arrive, and the case passes if
    // nothing touches the destroyed banner.
    Frames(3);
}

}  // namespace
}  // namespace kolvant
