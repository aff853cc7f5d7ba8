// Reveals a text letter by letter; a tap hurries the rest, a second tap shows it all.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"

namespace kolvant {

class Text;

/// Characters of a rich text as shown (tags not counted; a line break counts as one).
int VisibleCharacterCount(const std::string& richText);
/// The first `count` shown characters of a rich text, with every tag before them kept.
std::string VisiblePrefix(const std::string& richText, int count);

class TypewriterEffect : public Behaviour {
public:
    /// Raised with true when a text is fully shown.
    inline static Event<bool> CompleteTextRevealed;
    inline static Event<char32_t> CharacterRevealed;

    /// Revealed each time the text is shown.
    std::string DisplayText;
    float startDelay = 1.0f;
    float charactersPerSecond = 20.0f;
    /// Pause after a punctuation mark.
    float interpunctuationDelay = 0.5f;
    /// Speed factor while hurrying.
    int skipSpeedup = 5;
    /// Pause between the last letter and the completion event.
    float sendDoneDelay = 0.25f;
    bool CanThisInvoke = true;
    /// Shows the whole text at once when enabled.
    bool SkipOverrideInvoke = false;

    Ref<Text> textBox;

    void SetText(const std::string& text);
    void PrepareForNewText();
    void Skip(bool quickSkipNeeded = false);
    bool CurrentlySkipping() const { return currentlySkipping_; }

    int visibleCharacters() const { return visible_; }
    int characterCount() const { return count_; }
    bool readyForNewText() const { return readyForNewText_; }
    bool textEnded() const { return textEnded_; }

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    Routine Reveal();
    Routine SkipWatcher();
    void SetVisible(int count);

    // The waits, fixed when created.
    float letterWait_ = 0.05f;
    float punctuationWait_ = 0.5f;
    float hurriedWait_ = 0.01f;
    float doneWait_ = 0.25f;
    float startWait_ = 1.0f;

    std::string fullText_;
    int visible_ = 0;
    int count_ = 0;
    int index_ = 0;
    RoutineHandle reveal_;
    RoutineHandle watcher_;
    bool readyForNewText_ = true;
    bool currentlySkipping_ = false;
    bool allSkipped_ = false;
    bool quickSkip_ = false;
    bool textEnded_ = false;
};

}  // namespace kolvant
