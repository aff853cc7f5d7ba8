// Text field editing.
#include "engine/ui/input_field.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"

namespace kolvant {

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    DecodeUtf8(s, out);
    return out;
}

// Reads the sequence length from the lead byte, then appends six bits per continuation byte. C3 A9
// starts as 3 and becomes (3 << 6) | 0x29 = 0xE9. The previous content of out is dropped.
void DecodeUtf8(std::string_view s, std::u32string& out) {
    out.clear();
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80           ? 1
                  : (c >> 5) == 0x6  ? 2
                  : (c >> 4) == 0xE  ? 3
                  : (c >> 3) == 0x1E ? 4
                                     : 0;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        // Checked before any continuation byte is read, so a sequence cut off at the end of the
        // input is not read past.
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        // A bad sequence yields one U+FFFD and skips a single byte, so decoding picks up again at
        // the next valid lead byte. A lone E2 82 gives two replacements.
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
}

// The inverse of DecodeUtf8(), picking one to four bytes by the size of the code point: U+20AC
// becomes E2 82 AC. Values are not checked, so they must be valid code points.
std::string EncodeUtf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string InputField::text() const {
    return EncodeUtf8(chars_);
}

// Replaces the whole text, cut to the character limit. Text that ends up unchanged refreshes the
// display but raises no event, even with notify set.
void InputField::Set(const std::string& value, bool notify) {
    // Decoded into kept room: setting the text the field already shows allocates nothing.
    std::u32string& next = decoded_;
    DecodeUtf8(value, next);
    // The limit counts code points, not bytes, and 0 means no limit.
    if (characterLimit_ > 0 && next.size() > static_cast<size_t>(characterLimit_))
        next.resize(static_cast<size_t>(characterLimit_));
    if (next == chars_) {
        UpdateDisplay();
        return;
    }
    // Swapping hands the old buffer to decoded_, where the next call can reuse it.
    chars_.swap(next);
    // The caret stays where it was unless the new text is shorter, and any selection collapses:
    // caret 5 in a text of 3 moves to 3.
    caret_ = anchor_ = std::min(caret_, static_cast<int>(chars_.size()));
    UpdateDisplay();
    if (notify) onValueChanged.Invoke(text());
}

// Negative limits become 0, meaning none. Setting the text again trims it, and listeners hear of
// it only if something was cut.
void InputField::SetCharacterLimit(int limit) {
    characterLimit_ = std::max(0, limit);
    Set(text(), true);
}

void InputField::SetCaretPosition(int position) {
    // Clamping lets the arrow keys pass caret_ - 1 or caret_ + 1 without checking the ends. Moving
    // anchor_ along drops the selection.
    caret_ = anchor_ = std::clamp(position, 0, static_cast<int>(chars_.size()));
    blinkStart_ = Time::unscaledTimeAsDouble();
}

std::string InputField::DisplayText() const {
    // One bullet per code point, so caret and selection indices fit the masked text as well.
    if (contentType == ContentType::Password)
        return EncodeUtf8(std::u32string(chars_.size(), U'•'));
    return EncodeUtf8(chars_);
}

bool InputField::caretVisible() const {
    if (!focused_) return false;
    if (caretBlinkRate <= 0) return true;
    double period = 1.0 / caretBlinkRate;
    // The caret shows in the first half of each period: at rate 2 that is 0.25 s on, 0.25 s off.
    // Resetting blinkStart_ therefore makes it visible at once.
    return std::fmod(Time::unscaledTimeAsDouble() - blinkStart_, period) < period * 0.5;
}

// Only asks the UI system for the selection; focused_ changes in OnSelect() and OnDeselect().
void InputField::ActivateInputField() {
    UISystem::Get().SetSelected(&gameObject());
}

void InputField::DeactivateInputField() {
    // Clears the selection only if this field holds it, so another control's selection survives.
    if (UISystem* s = UISystem::Find(); s && s->selected() == &gameObject())
        s->SetSelected(nullptr);
}

void InputField::OnSelect() {
    if (!IsInteractable()) return;
    focused_ = true;
    // Focusing selects everything, so typing replaces the old text.
    anchor_ = 0;
    caret_ = static_cast<int>(chars_.size());
    blinkStart_ = Time::unscaledTimeAsDouble();
    if (UISystem* s = UISystem::Find(); s && s->onTextInputWanted) s->onTextInputWanted(true);
    UpdateDisplay();
}

void InputField::OnDeselect() {
    // A field that never took focus, because it was not interactable when selected, must not
    // report an end of editing.
    if (!focused_) return;
    focused_ = false;
    anchor_ = caret_;
    if (UISystem* s = UISystem::Find(); s && s->onTextInputWanted) s->onTextInputWanted(false);
    UpdateDisplay();
    onEndEdit.Invoke(text());
}

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

// The caret may lie on either side of the anchor: caret 2 and anchor 5 erase three characters and
// leave both at 2. With no selection nothing is erased.
void InputField::DeleteSelection() {
    int a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
    chars_.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
    caret_ = anchor_ = a;
}

void InputField::Insert(std::u32string s) {
    // One line only; control characters are not text.
    std::erase_if(s, [](char32_t c) { return c < 0x20 || c == 0x7F; });
    bool hadSelection = hasSelection();
    // Deleted before the room is worked out, so replaced characters free their space. With limit 5
    // and "ell" selected in "hello", inserting "abcd" leaves room for 3 and gives "habco".
    if (hadSelection) DeleteSelection();
    if (characterLimit_ > 0) {
        // The inner min keeps the unsigned subtraction from wrapping when the text is already over
        // the limit.
        size_t room = static_cast<size_t>(characterLimit_) -
                      std::min(chars_.size(), static_cast<size_t>(characterLimit_));
        if (s.size() > room) s.resize(room);
    }
    // Even with nothing left to insert, removing a selection is a change and must be reported.
    if (s.empty() && !hadSelection) return;
    chars_.insert(static_cast<size_t>(caret_), s);
    caret_ = anchor_ = caret_ + static_cast<int>(s.size());
    Changed();
}

// Common tail of the edits made by typing and keys. The display is updated before the event, so
// listeners find it current.
void InputField::Changed() {
    blinkStart_ = Time::unscaledTimeAsDouble();
    UpdateDisplay();
    onValueChanged.Invoke(text());
}

void InputField::OnTextInput(std::string_view utf8) {
    if (!focused_ || !IsInteractable()) return;
    Insert(DecodeUtf8(utf8));
}

void InputField::OnKey(UIKey key) {
    if (!focused_) return;
    const int n = static_cast<int>(chars_.size());
    switch (key) {
        case UIKey::Backspace:
            // A selection is removed as a whole. With none and the caret at 0, the key returns
            // without raising onValueChanged.
            if (hasSelection())
                DeleteSelection();
            else if (caret_ > 0) {
                chars_.erase(static_cast<size_t>(caret_ - 1), 1);
                caret_ = anchor_ = caret_ - 1;
            } else
                return;
            Changed();
            break;
        case UIKey::Delete:
            if (hasSelection())
                DeleteSelection();
            else if (caret_ < n)
                chars_.erase(static_cast<size_t>(caret_), 1);
            else
                return;
            Changed();
            break;
        case UIKey::Left:
            // With a selection, the arrows jump to its edge instead of stepping: for 2 to 5, Left
            // goes to 2 and Right to 5.
            SetCaretPosition(hasSelection() ? std::min(caret_, anchor_) : caret_ - 1);
            break;
        case UIKey::Right:
            SetCaretPosition(hasSelection() ? std::max(caret_, anchor_) : caret_ + 1);
            break;
        case UIKey::Home:
            SetCaretPosition(0);
            break;
        case UIKey::End:
            SetCaretPosition(n);
            break;
        case UIKey::SelectAll:
            anchor_ = 0;
            caret_ = n;
            break;
        case UIKey::Paste:
            if (UISystem* s = UISystem::Find(); s && s->clipboardText && IsInteractable())
                Insert(DecodeUtf8(s->clipboardText()));
            break;
        case UIKey::Enter: {
            // onSubmit gets the text while the field still holds the selection; it is given up
            // only afterwards.
            std::string t = text();
            onSubmit.Invoke(t);
            DeactivateInputField();
            break;
        }
        case UIKey::Escape:
            DeactivateInputField();
            break;
    }
    UpdateDisplay();
}

void InputField::UpdateDisplay() {
    if (textComponent) textComponent->text = DisplayText();
    // The placeholder shows only while the text is empty, focused or not.
    if (placeholder) placeholder->SetEnabled(chars_.empty());
}

void InputField::LateUpdate() {
    Selectable::LateUpdate();
    if (!textComponent) return;
    // Rich-text tags typed by the player are shown as typed.
    textComponent->richText = false;
    const Text& t = *textComponent;
    TextStyle style = t.style();
    // Measured from the displayed text, so a password's caret follows the bullets rather than the
    // hidden characters.
    std::u32string shown = DecodeUtf8(DisplayText());
    // Width of the first i characters, which is the x offset of a caret at index i.
    auto widthTo = [&](int i) {
        return MeasureText(EncodeUtf8(shown.substr(0, static_cast<size_t>(i))), style).x;
    };
    if (caret) {
        // The caret gives way to the highlight while something is selected.
        caret->SetEnabled(caretVisible() && !hasSelection());
        RectTransform& rt = caret->rectTransform();
        rt.SetAnchoredPosition({widthTo(caret_), rt.anchoredPosition().y});
    }
    if (selectionHighlight) {
        bool show = focused_ && hasSelection();
        selectionHighlight->SetEnabled(show);
        if (show) {
            // Prefix widths at both ends give position and size: 10 and 30 put the highlight at x
            // 10 with width 20.
            float a = widthTo(std::min(caret_, anchor_)), b = widthTo(std::max(caret_, anchor_));
            RectTransform& rt = selectionHighlight->rectTransform();
            rt.SetAnchoredPosition({a, rt.anchoredPosition().y});
            rt.SetSizeDelta({b - a, rt.sizeDelta().y});
        }
    }
}

}  // namespace kolvant
