// The revive offer's opening, countdown and its three endings.
#include "ads/watch_ad.h"

#include <cmath>
#include <string>

#include "ads/ads_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/text.h"
#include "engine/ui/image.h"
#include "run/gameplay.h"
#include "services/services.h"
#include "ui/notice_panel.h"
#include "ui/panel_pop_up.h"
#include "ui/text_animate.h"

namespace kolvant {

void WatchAd::UpdateWatchPanel(bool status) {
    gameObject().SetActive(status);
}

void WatchAd::OnEnable() {
    closing_ = false;
    ShowFullTime();
    if (!PanelPopUp) return;
    GameObject& dialog = PanelPopUp->gameObject();
    if (&dialog != &gameObject()) {
        // Enable the dialog now rather than after this object's other children: its own
        // pop-up on enabling would otherwise replace the one that starts the countdown.
        dialog.SetActive(false);
        dialog.SetActive(true);
    }
    Ref<WatchAd> self(this);
    PanelPopUp->PopUp([self](bool value) {
        if (self) self->StartTimer(value);
    });
}

void WatchAd::ShowFullTime() {
    // The dialog pops up with the whole time on it, not with what the last offer ended on.
    if (TimerPanel) TimerPanel->SetActive(true);
    if (TimerCountDown && TimerCountDown->animatedText)
        TimerCountDown->animatedText->SetText(std::to_string(maxWaitingTime));
    if (TimerBar) TimerBar->SetFillAmount(1);
    // So the first number is animated as the countdown begins.
    lastDisplayedTime = -1;
}

void WatchAd::StartTimer(bool /*obj*/) {
    if (TimerPanel) TimerPanel->SetActive(true);
    startTimer = true;
    currentTime = static_cast<float>(maxWaitingTime);
}

bool WatchAd::AdvertOnScreen() const {
    ServiceHub* hub = ServiceHub::Find();
    return hub && hub->ads().ShowingCard().has_value();
}

void WatchAd::Update() {
    if (!startTimer || currentTime <= 0) return;
    // A full-screen advert covers the game, which a phone pauses meanwhile: the offer holds
    // its time, so a reward cannot arrive after the offer already ran out.
    if (AdvertOnScreen()) return;

    currentTime -= Time::deltaTime();
    const int shown = static_cast<int>(std::ceil(currentTime));
    if (shown != lastDisplayedTime) {
        AnimateCountDown(shown);
        lastDisplayedTime = shown;
    }
    if (TimerBar) TimerBar->SetFillAmount(currentTime / static_cast<float>(maxWaitingTime));
    if (currentTime <= 0) {
        AnimateCountDown(0);
        if (TimerBar) TimerBar->SetFillAmount(0);
        TimerFinished();
    }
}

void WatchAd::AnimateCountDown(int value) {
    if (TimerCountDown) TimerCountDown->TextAnimation(std::to_string(value), 0);
}

void WatchAd::WatchAdButton() {
    if (!startTimer) return;
    if (!adsManager) adsManager = GameObject::FindObjectOfType<AdsManager>();
    Ref<WatchAd> self(this);
    auto answer = [self](bool status) {
        if (self) self->RewardGranted(status);
    };
    if (adsManager)
        adsManager->ShowRewardedAdInGame(answer);
    else
        answer(false);  // no ad manager in the scene: no advert to offer
}

void WatchAd::TimerFinished() {
    // Once the offer is closing its ending is decided: a late press must not show the results
    // over a revived run, or twice.
    if (closing_) return;
    closing_ = true;
    startTimer = false;
    Ref<WatchAd> self(this);
    auto closed = [self](bool value) {
        if (self) self->ShowEndResult(value);
    };
    if (PanelPopUp) PanelPopUp->Disable(closed);
    Log::Info("Timer Ended!");
    if (!PanelPopUp) closed(false);
}

void WatchAd::ShowEndResult(bool /*status*/) {
    if (gameplay) gameplay->ShowEndResult();
    DisableWatchAds(false);
}

void WatchAd::RewardGranted(bool status) {
    // An answer for an offer that has already ended (timed out or left) changes nothing.
    if (!startTimer || closing_) return;
    closing_ = true;
    startTimer = false;
    Ref<WatchAd> self(this);
    auto closed = [self, status](bool) {
        if (!self) return;
        if (status) {
            if (self->gameplay) self->gameplay->AdRestart();
        } else {
            if (NoticePanel* notice = NoticePanel::Instance())
                notice->UpdatePanel(true, true, "Ad Unavailable, try again later.");
            if (self->gameplay) self->gameplay->ShowEndResult();
        }
        self->DisableWatchAds(false);
    };
    // Under a full-screen advert the offer is not seen closing: it goes at once, so nothing of
    // it is left to shrink away when the advert is closed.
    if (PanelPopUp && !AdvertOnScreen())
        PanelPopUp->Disable(closed);
    else
        closed(false);
}

void WatchAd::DisableWatchAds(bool disable) {
    startTimer = false;
    gameObject().SetActive(disable);
    if (PanelPopUp) PanelPopUp->gameObject().SetActive(false);
    if (TimerPanel) TimerPanel->SetActive(false);
}

void WatchAd::CloseAdsPanel() {
    Ref<WatchAd> self(this);
    auto closed = [self](bool) {
        if (self) self->DisableWatchAds(false);
    };
    if (PanelPopUp)
        PanelPopUp->Disable(closed);
    else
        closed(false);
}

void WatchAd::CloseWatchAdPanel(Callback OnClosed) {
    Ref<WatchAd> self(this);
    auto closed = [self, OnClosed = std::move(OnClosed)](bool value) {
        if (self) self->DisableWatchAds(value);
        if (OnClosed) OnClosed(value);
    };
    if (PanelPopUp)
        PanelPopUp->Disable(closed);
    else
        closed(false);
}

}  // namespace kolvant
