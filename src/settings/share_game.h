// The system share sheet with the game's invitation and its store page (on the desktop the
// text goes to the clipboard).
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace kolvant {

class AnswerBubble;

class ShareGame : public Behaviour {
public:
    static constexpr const char* ChooserTitle = "Share via";
    static constexpr const char* Promotion =
        "Kolvant: tap left, tap right and keep your brick climbing through an endless tower of "
        "platforms. Slip past the edges to slow time, charge your shield and chase a 50x "
        "multiplier. Think you can beat my score? Download it now: ";

    static constexpr const char* CopiedText = "Copied to clipboard!";
    static constexpr const char* FailedText = "Share Failed..";

    /// Composed when created, with the store page address of that moment.
    std::string message;
    /// Says that the text went to the clipboard, where no share sheet shows it.
    Ref<AnswerBubble> answerBubble;

    /// False when nothing could take the text; the player is told either way.
    bool Share();

protected:
    void Awake() override;
};

}  // namespace kolvant
