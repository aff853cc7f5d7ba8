#include "settings/share_game.h"

#include "player/player_links.h"
#include "run/static_strings.h"
#include "services/services.h"
#include "settings/answer_bubble.h"

namespace kolvant {

void ShareGame::Awake() {
    message = std::string(Promotion) + StaticStrings::RateUs;
}

bool ShareGame::Share() {
    ServiceHub* hub = ServiceHub::Find();
    if (!hub || !hub->device().ShareText(message, ChooserTitle)) {
        NoticeBox::ShowError(FailedText);
        return false;
    }
    // A share sheet answers by itself; a copy to the clipboard shows nothing unless told.
    if (hub->device().SharesToClipboard() && answerBubble) answerBubble->Say(CopiedText);
    return true;
}

}  // namespace kolvant
