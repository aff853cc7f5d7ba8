// A one-line text field: focus by a press (which selects all of it), typed text from the
// platform's text input, a character limit, a placeholder while empty, and a blinking caret.
#pragma once

#include <string>

#include "engine/core/event.h"
#include "engine/render/text.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"

namespace kolvant {

class InputField final : public Selectable, public FocusHandler {
public:
    enum class ContentType { Standard, Password };

    /// Shows the text (or dots for a password); the placeholder shows while the text is empty.
    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    /// Drawn by the field while focused; placed from the text's measured width.
    Ref<Image> caret;
    Ref<Image> selectionHighlight;
    ContentType contentType = ContentType::Standard;
    /// Caret blinks per second.
    float caretBlinkRate = 0.85f;

    Event<const std::string&> onValueChanged;
    /// When editing ends (focus lost, Enter or Escape).
    Event<const std::string&> onEndEdit;
    /// Enter pressed.
    Event<const std::string&> onSubmit;

    std::string text() const;
    /// Sets the text, cut to the character limit; notifies when it changed.
    void SetText(const std::string& value) { Set(value, true); }
    void SetTextWithoutNotify(const std::string& value) { Set(value, false); }

    /// Characters (not bytes) allowed; 0 is no limit. Lowering it cuts the text.
    int characterLimit() const { return characterLimit_; }
    void SetCharacterLimit(int limit);

    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();
    /// Caret and selection, in characters.
    int caretPosition() const { return caret_; }
    int selectionAnchor() const { return anchor_; }
    void SetCaretPosition(int position);
    bool hasSelection() const { return caret_ != anchor_; }
    /// Whether the caret is drawn this frame.
    bool caretVisible() const;
    /// What the text component shows.
    std::string DisplayText() const;

    void OnPointerClick(PointerEventData&) override {}
    void OnSelect() override;
    void OnDeselect() override;
    void OnTextInput(std::string_view utf8) override;
    void OnKey(UIKey key) override;

protected:
    void OnDisable() override;
    void LateUpdate() override;

private:
    void Set(const std::string& value, bool notify);
    void Insert(std::u32string s);
    void DeleteSelection();
    void Changed();
    void UpdateDisplay();

    std::u32string chars_;
    std::u32string decoded_;  // Set's room
    int characterLimit_ = 0;
    int caret_ = 0, anchor_ = 0;
    bool focused_ = false;
    double blinkStart_ = 0;
};

/// UTF-8 to code points and back; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view s);
/// The same into `out`'s room.
void DecodeUtf8(std::string_view s, std::u32string& out);
std::string EncodeUtf8(const std::u32string& s);

}  // namespace kolvant
