/*
 * Shows, changes and hides one notice box that stays alive across scenes. UpdatePanel is the entry
 * for callers: it opens the box or starts its closing, then sets the buttons and the text. Opening
 * and closing are scale tweens on the same transform, and the object is deactivated only once the
 * closing tween completes.
 */
#include "ui/notice_panel.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/text.h"
#include "run/static_strings.h"
#include "services/device.h"
#include "services/services.h"
#include "ui/back_key_close.h"
#include "ui/panel_manager.h"
#include "ui/ui_sound.h"

namespace kolvant {

namespace {
const Vector3 kClosedScale{0.8f, 0.8f, 0.8f};
}

void NoticePanel::Awake() {
    // An instance that cannot claim the singleton stops here, before it could replace the current
    // notice box.
    if (!ClaimInstance(this)) return;
    NoticeBox::SetCurrent(this);
    if (!animatedPanel) animatedPanel = &transform();
    Engine::Current().scenes().DontDestroyOnLoad(gameObject());
    if (CloseButton) CloseButton->SetActive(false);
    if (UpdateButton) UpdateButton->SetActive(false);
    gameObject().SetActive(false);
}

void NoticePanel::Update() {
    // The start-up scene has no panel manager to read the back key; there the box reads it.
    if (PanelManager::Instance() || !Input::backKeyDown()) return;
    if (BackKeyClose* top = BackKeyClose::Topmost()) top->Back();
}

void NoticePanel::OnDestroy() {
    ReleaseInstance(this);
}

void NoticePanel::OnDisable() {
    // Every opening grows from the closed size.
    if (animatedPanel) DOScale(*animatedPanel, kClosedScale, -1.0f);
}

// With panel false and closeB true the box is neither opened nor closed; only its buttons, text
// and sound follow the call.
void NoticePanel::UpdatePanel(bool panel, bool closeB, const std::string& text) {
    if (panel) {
        // A close still running would hide this newer notice when it ends.
        close_.Kill();
        gameObject().SetActive(true);
        if (animatedPanel)
            open_ = DOScale(*animatedPanel, Vector3{1, 1, 1}, 0.3f).SetEase(Ease::OutBack);
    } else if (!closeB) {
        ClosePanel();
    }
    if (CloseButton) CloseButton->SetActive(closeB);
    if (UpdateButton) UpdateButton->SetActive(false);
    if (NoticeText) NoticeText->SetText(text);
    if (closeB) PlayUISound(SoundChannel::Failed, "Failed");
}

bool NoticePanel::ShowsError() const {
    // The close button marks an error. UpdatePanel(false, false) hides that button at once, so
    // this turns false while the box is still shrinking.
    return gameObject().activeSelf() && CloseButton && CloseButton->activeSelf();
}

void NoticePanel::ClosePanel() {
    // A hidden box has nothing to animate.
    if (!gameObject().activeSelf()) return;
    if (!animatedPanel) {
        gameObject().SetActive(false);
        return;
    }
    // Both tweens drive the same scale, so a running one is stopped before the shrink starts from
    // the current size.
    open_.Kill();
    close_.Kill();
    close_ = DOScale(*animatedPanel, kClosedScale, 0.3f).SetEase(Ease::InBack).OnComplete([this] {
        gameObject().SetActive(false);
    });
}

void NoticePanel::TakeToUpdateAppLink() {
    if (ServiceHub* hub = ServiceHub::Find()) hub->device().OpenURL(StaticStrings::RateUs);
}

}  // namespace kolvant
