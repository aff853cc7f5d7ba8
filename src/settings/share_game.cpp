#include "settings/share_game.h"

#include "run/static_strings.h"
#include "services/services.h"

namespace kolvant {

void ShareGame::Awake() { message = std::string(Promotion) + StaticStrings::RateUs; }

bool ShareGame::Share() {
    ServiceHub* hub = ServiceHub::Find();
    return hub && hub->device().ShareText(message, ChooserTitle);
}

}  // namespace kolvant
