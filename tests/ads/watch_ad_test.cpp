// The revive offer on a bare run director and the embedded ads SDK: the countdown, the three
// endings, revives spent per run, and leaving through the pause panel.
#include "ads/watch_ad.h"

#include "ads/ads_manager.h"
#include "engine/core/game_object.h"
#include "engine/render/text.h"
#include "engine/ui/image.h"
#include "run/gameplay.h"
#include "services/services_fixture.h"
#include "support/recording_results.h"
#include "support/recording_sound.h"
#include "ui/notice_panel.h"
#include "ui/panel_pop_up.h"
#include "ui/text_animate.h"

namespace kolvant {
namespace {

using testing::RecordingResults;
using testing::RecordingSound;

class WatchAdTest : public testing::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        sound = &GameObject::Create("Audio").AddComponent<RecordingSound>();
        SoundPlayer::SetCurrent(sound);
        Engine::BuildScope scope;

        GameObject& noticeObject = GameObject::Create("Notice");
        notice = &noticeObject.AddComponent<NoticePanel>();
        GameObject& close = GameObject::Create("Close", &noticeObject.transform());
        notice->CloseButton = &close;
        notice->NoticeText =
            &GameObject::Create("NoticeText", &noticeObject.transform()).AddComponent<Text>();

        ads = &GameObject::Create("Ads").AddComponent<AdsManager>();
        results = &GameObject::Create("EndPanel").AddComponent<RecordingResults>();

        GameObject& offerObject = GameObject::Create("WatchAd");
        offerObject.SetActive(false);
        offer = &offerObject.AddComponent<WatchAd>();
        // The dialog is left active under the inactive offer, as a scene may leave it.
        GameObject& dialog = GameObject::Create("Dialog", &offerObject.transform());
        popUp = &dialog.AddComponent<PanelPopUp>();
        popUp->defaulPanelPopup = false;
        GameObject& timer = GameObject::Create("TimerPanel", &offerObject.transform());
        timer.SetActive(false);
        GameObject& number = GameObject::Create("CountDown", &timer.transform());
        countDown = &number.AddComponent<Text>();
        TextAnimate& animate = number.AddComponent<TextAnimate>();
        bar = &GameObject::Create("Bar", &timer.transform()).AddComponent<Image>();
        bar->type = ImageType::Filled;
        offer->PanelPopUp = popUp;
        offer->TimerPanel = &timer;
        offer->TimerCountDown = &animate;
        offer->TimerBar = bar;
        offer->adsManager = ads;

        gameplay = &GameObject::Create("Gameplay").AddComponent<Gameplay>();
        gameplay->adPanel = offer;
        gameplay->endPanel = results;
        offer->gameplay = gameplay;
    }
    void TearDown() override {
        SoundPlayer::SetCurrent(nullptr);
        ServicesTest::TearDown();
    }

    /// Ends the run and steps until the countdown runs.
    void Die() {
        gameplay->CheckGameOver();
        for (int i = 0; i < 100 && !offer->startTimer; ++i) Frames(1);
        ASSERT_TRUE(offer->startTimer);
    }
    bool OfferOpen() const { return offer->gameObject().activeSelf(); }
    int TimedOutLines() const { return static_cast<int>(log.Count("Timer Ended!")); }

    RecordingSound* sound = nullptr;
    NoticePanel* notice = nullptr;
    AdsManager* ads = nullptr;
    RecordingResults* results = nullptr;
    WatchAd* offer = nullptr;
    PanelPopUp* popUp = nullptr;
    Text* countDown = nullptr;
    Image* bar = nullptr;
    Gameplay* gameplay = nullptr;
};

TEST_F(WatchAdTest, TheCountdownShowsEachNumberOnceWhileTheBarDrainsThenShowsTheResults) {
    EXPECT_EQ(gameplay->currentLives, 2);
    gameplay->CheckGameOver();
    EXPECT_TRUE(OfferOpen());
    EXPECT_TRUE(popUp->gameObject().activeSelf());
    EXPECT_FALSE(offer->startTimer);
    offer->WatchAdButton();  // still popping up: nothing
    Die();
    EXPECT_FALSE(hub->ads().ShowingCard());
    EXPECT_TRUE(offer->TimerPanel->activeSelf());
    EXPECT_FLOAT_EQ(offer->currentTime, 5.0f);

    struct Change {
        std::string text;
        double at;
    };
    std::vector<Change> changes;
    std::vector<float> fills;
    const double start = engine->clock().time;
    while (offer->startTimer) {
        Frames(1);
        fills.push_back(bar->fillAmount());
        if (!countDown->text.empty() && (changes.empty() || changes.back().text != countDown->text))
            changes.push_back({countDown->text, engine->clock().time - start});
    }
    // The dialog closes with its countdown on it: the "0" asked for as the time ran out shows.
    EXPECT_TRUE(offer->TimerPanel->activeSelf());
    ASSERT_EQ(changes.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(changes[static_cast<size_t>(i)].text, std::to_string(5 - i));
        EXPECT_NEAR(changes[static_cast<size_t>(i)].at, i, 0.03) << i;  // as each second begins
    }
    EXPECT_NEAR(engine->clock().time - start, 5.0, 0.02);
    EXPECT_GT(fills.front(), 0.99f);
    EXPECT_FLOAT_EQ(fills.back(), 0.0f);
    EXPECT_TRUE(std::is_sorted(fills.rbegin(), fills.rend()));

    // "Timer Ended!" comes at once; the results wait for the closing animation.
    EXPECT_EQ(TimedOutLines(), 1);
    EXPECT_EQ(results->shown, 0);
    Frames(1);
    EXPECT_EQ(countDown->text, "0");
    Frames(39);
    EXPECT_EQ(results->shown, 1);
    EXPECT_FALSE(OfferOpen());
    EXPECT_FALSE(offer->TimerPanel->activeSelf());
    EXPECT_FALSE(popUp->gameObject().activeSelf());
    EXPECT_EQ(gameplay->currentLives, 2);
    offer->WatchAdButton();  // closed: nothing
    EXPECT_FALSE(hub->ads().ShowingCard());
}

TEST_F(WatchAdTest, TwoEarnedRevivesPerRunThenStraightToTheResults) {
    for (int revive = 1; revive <= 2; ++revive) {
        Die();
        engine->RunFor(1, 0.01f);  // the advert lasts longer than the offer has left
        offer->WatchAdButton();
        Frames(2);
        ASSERT_TRUE(hub->ads().ShowingCard());
        // The offer holds its time while the advert covers the game.
        engine->RunFor(settings.rewardedCardSeconds + 0.1f, 0.01f);
        EXPECT_EQ(sound->played.back(), (std::pair<int, std::string>{5, "Success"}));
        EXPECT_FALSE(offer->startTimer);
        Frames(40);  // the dialog closes, then the run continues
        EXPECT_EQ(gameplay->currentLives, 2 - revive);
        EXPECT_FALSE(OfferOpen());
        ASSERT_TRUE(hub->ads().CloseCard());
        Frames(5);  // a fresh rewarded advert is loaded
    }
    EXPECT_EQ(TimedOutLines(), 0);
    EXPECT_EQ(results->shown, 0);

    gameplay->CheckGameOver();
    EXPECT_FALSE(OfferOpen());
    EXPECT_EQ(results->shown, 1);

    // A new run refills the revives and the next death offers again, from 5.
    gameplay->StartGame();
    EXPECT_EQ(gameplay->currentLives, 2);
    Die();
    Frames(2);
    EXPECT_EQ(countDown->text, "5");
}

TEST_F(WatchAdTest, WithoutAnAdvertTheNoticeStandsOverTheResultsAndNoLifeIsSpent) {
    hub->controls().SetOffline(true);
    Frames(5);  // the start-up loads fail
    ASSERT_FALSE(ads->rewardedAd);
    Die();
    offer->WatchAdButton();
    EXPECT_FALSE(offer->startTimer);
    EXPECT_EQ(results->shown, 0);
    Frames(40);
    EXPECT_EQ(results->shown, 1);
    EXPECT_FALSE(OfferOpen());
    EXPECT_EQ(gameplay->currentLives, 2);
    EXPECT_TRUE(notice->gameObject().activeSelf());
    EXPECT_TRUE(notice->CloseButton->activeSelf());
    EXPECT_EQ(notice->NoticeText->text, "Ad Unavailable, try again later.");
    EXPECT_EQ(sound->played, (RecordingSound::Played{{2, "Failed"}}));

    engine->RunFor(6, 0.01f);
    EXPECT_EQ(results->shown, 1);
    EXPECT_EQ(TimedOutLines(), 0);
}

TEST_F(WatchAdTest, AnAdvertClosedEarlyLetsTheOfferRunOutToTheResults) {
    Die();
    engine->RunFor(2, 0.01f);
    const float left = offer->currentTime;
    offer->WatchAdButton();
    Frames(50);
    ASSERT_TRUE(hub->ads().CloseCard());  // before the reward
    EXPECT_NEAR(offer->currentTime, left, 0.02f);
    EXPECT_TRUE(offer->startTimer);

    Frames(5);  // the ad manager reloads; the watch button still works afterwards
    ASSERT_TRUE(ads->rewardedAd);
    engine->RunFor(left + 0.5f, 0.01f);
    EXPECT_EQ(TimedOutLines(), 1);
    EXPECT_EQ(results->shown, 1);
    EXPECT_EQ(gameplay->currentLives, 2);
    EXPECT_FALSE(log.Contains("Give reward to player !!"));
}

TEST_F(WatchAdTest, LeavingThroughThePausePanelHidesTheOfferWithoutResults) {
    // While counting.
    Die();
    offer->DisableWatchAds(false);
    EXPECT_FALSE(OfferOpen());
    EXPECT_FALSE(offer->startTimer);
    EXPECT_FALSE(popUp->gameObject().activeSelf());
    engine->RunFor(7, 0.01f);
    EXPECT_EQ(results->shown, 0);

    // While the dialog is already closing after the time ran out.
    Die();
    engine->RunFor(5.02f, 0.01f);
    ASSERT_EQ(TimedOutLines(), 1);
    ASSERT_EQ(results->shown, 0);
    offer->DisableWatchAds(false);
    engine->RunFor(1, 0.01f);
    EXPECT_EQ(results->shown, 0);
    EXPECT_FALSE(OfferOpen());

    // And a reward arriving for an offer already left changes nothing.
    Die();
    offer->WatchAdButton();
    Frames(2);
    offer->DisableWatchAds(false);
    engine->RunFor(settings.rewardedCardSeconds + 1, 0.01f);
    EXPECT_EQ(gameplay->currentLives, 2);
    EXPECT_EQ(results->shown, 0);
}

TEST_F(WatchAdTest, TheCloseButtonsHideTheOfferWithoutResults) {
    Die();
    std::vector<bool> closed;
    offer->CloseWatchAdPanel([&](bool value) { closed.push_back(value); });
    Frames(40);
    EXPECT_EQ(closed, std::vector<bool>{false});
    EXPECT_FALSE(OfferOpen());

    Die();
    offer->CloseAdsPanel();
    Frames(40);
    EXPECT_FALSE(OfferOpen());
    EXPECT_EQ(results->shown, 0);
    EXPECT_EQ(gameplay->currentLives, 2);
}

}  // namespace
}  // namespace kolvant
