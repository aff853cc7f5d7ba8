// A short line that pops up over the settings dialog to say what a button did where nothing
// else on the screen would (a page opened in the browser, a text copied), and goes again after
// a moment.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace kolvant {

class GameObject;
class Text;

class AnswerBubble : public Behaviour {
public:
    /// The bubble with its pop-up; hidden while there is nothing to say.
    Ref<GameObject> bubble;
    Ref<Text> answerText;
    /// Real time, so a slowed game does not hold the bubble up.
    float showSeconds = 2.0f;

    /// Pops the bubble up with `text`, from closed again when it is up already. Nothing while
    /// the dialog is hidden: the answer would come to nobody.
    void Say(const std::string& text);

protected:
    void OnDisable() override;

private:
    Routine HideLater();
    RoutineHandle hide_;
};

}  // namespace kolvant
