#include "scenes/autoplay_session.h"

#include "ads/watch_ad.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "feedback/end_panel.h"
#include "run/gameplay.h"
#include "scenes/run_recorder.h"
#include "services/services.h"
#include "ui/notice_panel.h"

namespace kolvant {

void AutoplaySession::OnEnable() {
    if (recorder)
        endedHandle_ = recorder->RunEnded.Add([this](int) { untilRestart_ = restartDelay; }, this);
}

void AutoplaySession::OnDisable() {
    if (recorder) recorder->RunEnded.Remove(endedHandle_);
    endedHandle_ = 0;
}

void AutoplaySession::Update() {
    const float dt = Time::unscaledDeltaTime();
    if (untilRestart_ >= 0) {
        untilRestart_ -= dt;
        if (untilRestart_ < 0) {
            // An error told over the results stays until closed; the bot closes it as a player
            // would before playing again.
            if (NoticePanel* notice = NoticePanel::Instance(); notice && notice->ShowsError())
                notice->ClosePanel();
            if (endPanel && endPanel->endPanel && endPanel->endPanel->activeInHierarchy())
                endPanel->AnimateClosePanel(true);
            else if (Gameplay* director = Gameplay::Instance())
                director->SetGameplayMode(static_cast<int>(mode));
        }
    }

    // The offer's countdown runs only once its pop-up is open.
    if (reviveOffer && reviveOffer->gameObject().activeInHierarchy() && reviveOffer->startTimer) {
        offerSeen_ += dt;
        if (!asked_ && offerSeen_ >= watchDelay) {
            asked_ = true;
            reviveOffer->WatchAdButton();
        }
    } else {
        offerSeen_ = 0;
        asked_ = false;
    }

    if (ServiceHub* hub = ServiceHub::Find()) {
        MobileAds& ads = hub->ads();
        // A rewarded advert may be closed at once, but pays only when watched to its end.
        const auto card = ads.ShowingCard();
        if (card && card->canClose && (card->format != AdFormat::Rewarded || card->rewardEarned))
            ads.CloseCard();
    }
}

}  // namespace kolvant
