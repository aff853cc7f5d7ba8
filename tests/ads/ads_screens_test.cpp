// The built revive offer and house advert card, played with taps through the UI.
#include "ads/ads_screens.h"

#include "ads/ads_manager.h"
#include "ads/house_ad_card.h"
#include "ads/watch_ad.h"
#include "engine/input/scripted_input.h"
#include "engine/render/text.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "run/gameplay.h"
#include "services/services_fixture.h"
#include "support/recording_results.h"
#include "ui/text_animate.h"

namespace kolvant {
namespace {

using testing::RecordingResults;

// Builds the revive offer and the house card in one scene with a gameplay object, and plays them
// by scripted taps on named objects. A recorder takes the place of the results panel, so showing
// it is only counted.
class AdsScreensTest : public testing::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // Set before the canvas is built, whose conversion gives the tap positions.
        UISystem::Get().SetScreenSize({1080, 2340});
        input = &ScriptedInput::Attach();
        GameObject& canvasObject = ui::Canvas("Game").Build();
        canvas = canvasObject.GetComponent<Canvas>();
        GameObject::Create("Ads").AddComponent<AdsManager>();
        results = &GameObject::Create("EndPanel").AddComponent<RecordingResults>();
        offer = &BuildRevivePanel(canvasObject.transform());
        card = &BuildHouseAdCard();
        gameplay = &GameObject::Create("Gameplay").AddComponent<Gameplay>();
        // The links go both ways: gameplay reaches the offer and the results, and the offer
        // reports back to gameplay.
        gameplay->adPanel = offer;
        gameplay->endPanel = results;
        offer->gameplay = gameplay;
        Frames(5);
    }

    /// Taps the middle of an active object's rectangle in the next frame, then steps past it.
    void Tap(const std::string& name) {
        GameObject* target = GameObject::Find(name);
        ASSERT_TRUE(target) << name;
        // The rectangle is in canvas units and the tap needs screen units.
        const Vector2 at =
            canvas->CanvasToScreen(target->GetComponent<RectTransform>()->CanvasRect().center());
        input->Tap(engine->clock().frameCount + 1, at);
        Frames(3);
    }
    void OpenOffer() {
        gameplay->CheckGameOver();
        // The timer need not start in the same frame, so it is polled for at most 100 frames; the
        // assertion catches one that never starts.
        for (int i = 0; i < 100 && !offer->startTimer; ++i) Frames(1);
        ASSERT_TRUE(offer->startTimer);
    }

    ScriptedInput* input = nullptr;
    Canvas* canvas = nullptr;
    RecordingResults* results = nullptr;
    WatchAd* offer = nullptr;
    HouseAdCard* card = nullptr;
    Gameplay* gameplay = nullptr;
};

// Follows a rewarded advert from the offer to the revive: the reward comes at the end of the
// countdown, before CLOSE is tapped, and the results stay hidden.
TEST_F(AdsScreensTest, WatchingTheCardToItsEndRevivesTheRun) {
    EXPECT_FALSE(offer->gameObject().activeSelf());
    EXPECT_FALSE(card->Card->activeSelf());
    OpenOffer();
    Frames(2);
    EXPECT_EQ(offer->TimerCountDown->GetComponent<Text>()->text, "5");

    Tap("WATCH AD");
    ASSERT_TRUE(card->Card->activeSelf());
    EXPECT_TRUE(card->CloseButton->activeSelf());  // a rewarded card may be closed early
    EXPECT_EQ(card->Countdown->text, "5");
    engine->RunFor(settings.rewardedCardSeconds + 0.1f, 0.01f);
    EXPECT_EQ(card->Headline->text, "Reward earned");
    Frames(40);  // the offer's dialog closes behind the card
    // A revive leaves 1 here, while the declined offer in the next test leaves 2.
    EXPECT_EQ(gameplay->currentLives, 1);
    EXPECT_FALSE(offer->gameObject().activeSelf());

    Tap("CLOSE");
    EXPECT_FALSE(card->Card->activeSelf());
    EXPECT_EQ(results->shown, 0);
    Frames(5);  // the next rewarded advert is in before the test ends
    EXPECT_TRUE(GameObject::FindObjectOfType<AdsManager>()->rewardedAd);
}

TEST_F(AdsScreensTest, NoThanksShowsTheResults) {
    OpenOffer();
    Tap("NO THANKS");
    EXPECT_FALSE(offer->startTimer);
    // Gives the dialog time to close before the results are checked.
    Frames(40);
    EXPECT_EQ(results->shown, 1);
    EXPECT_FALSE(offer->gameObject().activeSelf());
    EXPECT_EQ(gameplay->currentLives, 2);
}

}  // namespace
}  // namespace kolvant
