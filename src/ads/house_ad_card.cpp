// Mirrors the SDK's showing card every frame; the SDK owns its timing and its reward.
#include "ads/house_ad_card.h"

#include <cmath>
#include <string>

#include "engine/core/game_object.h"
#include "engine/render/text.h"
#include "services/services.h"

namespace kolvant {

namespace {
// Looked up anew on each call, and null while there is no hub: Update then treats the card as
// absent, while Close and Click do nothing.
MobileAds* Sdk() {
    ServiceHub* hub = ServiceHub::Find();
    return hub ? &hub->ads() : nullptr;
}
}  // namespace

void HouseAdCard::Update() {
    MobileAds* sdk = Sdk();
    const std::optional<HouseCard> card = sdk ? sdk->ShowingCard() : std::nullopt;
    // Switches the object only when its state differs from the SDK's, so SetActive is not called
    // again on every frame of the same advert.
    if (Card && Card->activeSelf() != card.has_value()) Card->SetActive(card.has_value());
    if (!card) return;
    const bool rewarded = card->format == AdFormat::Rewarded;
    if (Headline) {
        if (!rewarded)
            Headline->SetText("Thanks for playing");
        else
            Headline->SetText(card->rewardEarned ? "Reward earned"
                                                 : "Watch to the end for your reward");
    }
    // Rounds up: 4.2 seconds left reads "5", and "1" stays until the time runs out. From zero on
    // the text is empty.
    if (Countdown)
        Countdown->SetText(card->secondsLeft > 0
                               ? std::to_string(static_cast<int>(std::ceil(card->secondsLeft)))
                               : std::string());
    if (CloseButton && CloseButton->activeSelf() != card->canClose)
        CloseButton->SetActive(card->canClose);
}

// Only asks the SDK; the view itself goes in Update, once ShowingCard returns nothing.
void HouseAdCard::Close() {
    if (MobileAds* sdk = Sdk()) sdk->CloseCard();
}

void HouseAdCard::Click() {
    if (MobileAds* sdk = Sdk()) sdk->ClickCard();
}

}  // namespace kolvant
