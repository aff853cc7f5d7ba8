#include "settings/answer_bubble.h"

#include "engine/core/game_object.h"
#include "engine/render/text.h"

namespace kolvant {

void AnswerBubble::Say(const std::string& text) {
    if (!isActiveAndEnabled() || !bubble) return;
    if (answerText) answerText->SetText(text);
    // Each answer opens like the first, so a second press still shows that something happened.
    bubble->SetActive(false);
    bubble->SetActive(true);
    StopCoroutine(hide_);
    hide_ = StartCoroutine(HideLater());
}

void AnswerBubble::OnDisable() {
    // The dialog closed: an old answer must not greet its next opening.
    if (bubble) bubble->SetActive(false);
}

Routine AnswerBubble::HideLater() {
    WaitForSecondsRealtime wait(showSeconds);
    co_await wait;
    if (bubble) bubble->SetActive(false);
}

}  // namespace kolvant
