/*
 * Splits a rich text into shown characters and colour tags, and reveals it by setting ever longer
 * prefixes on the text box. SetText stores the text and its count, PrepareForNewText starts the
 * Reveal coroutine, and Update turns presses into Skip. Reveal and the skip code share visible_,
 * count_ and the flags: the first skip only shortens Reveal's waits, a second stops it and shows
 * everything.
 */
#include "ui/typewriter_effect.h"

#include <cctype>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/render/text.h"
#include "ui/ui_sound.h"

namespace kolvant {

namespace {

// The length of the rich-text tag at `at`, or 0 when the text there is shown as typed.
size_t TagLength(const std::string& s, size_t at) {
    if (s.compare(at, 8, "</color>") == 0) return 8;
    if (s.compare(at, 7, "<color=") != 0) return 0;
    const size_t close = s.find('>', at);
    if (close == std::string::npos) return 0;
    std::string_view value(s.data() + at + 7, close - at - 7);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    // A # with six or eight hex digits makes a tag; a named colour does not and shows as typed.
    // For a tag at 0 with an unquoted #FF0000, close is 14 and the result 15.
    if (value.size() != 7 && value.size() != 9) return 0;
    if (value[0] != '#') return 0;
    for (char c : value.substr(1))
        if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;
    return close + 1 - at;
}

// Continuation and invalid bytes count as one, so the walk still moves forward.
size_t Utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

char32_t DecodeAt(const std::string& s, size_t at, size_t& len) {
    const auto lead = static_cast<unsigned char>(s[at]);
    len = std::min(Utf8Length(lead), s.size() - at);
    if (len == 1) return lead;
    // The mask keeps the lead byte's payload bits: for E2 82 AC the length is 3, the mask 0x0F,
    // and the result 0x20AC.
    char32_t cp = lead & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[at + k]) & 0x3F);
    return cp;
}

// Walks the shown characters; `visit(byteOffset, length, codepoint)` returns false to stop.
template <class F>
void ForEachShown(const std::string& s, F visit) {
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '<') {
            if (size_t tag = TagLength(s, i)) {
                i += tag;
                continue;
            }
            if (s.compare(i, 4, "<br>") == 0) {
                if (!visit(i, size_t{4}, U'\n')) return;
                i += 4;
                continue;
            }
        }
        size_t len = 1;
        const char32_t cp = DecodeAt(s, i, len);
        if (!visit(i, len, cp)) return;
        i += len;
    }
}

char32_t ShownAt(const std::string& s, int index) {
    char32_t found = 0;
    int k = 0;
    ForEachShown(s, [&](size_t, size_t, char32_t cp) {
        if (k++ == index) {
            found = cp;
            return false;
        }
        return true;
    });
    return found;
}

bool IsPunctuation(char32_t c) {
    return c == U'!' || c == U',' || c == U'-' || c == U'.' || c == U':' || c == U';' || c == U'?';
}

}  // namespace

int VisibleCharacterCount(const std::string& richText) {
    int n = 0;
    ForEachShown(richText, [&](size_t, size_t, char32_t) {
        ++n;
        return true;
    });
    return n;
}

std::string VisiblePrefix(const std::string& richText, int count) {
    if (count <= 0) {
        // Tags alone still open colours for what follows; nothing is shown.
        return {};
    }
    size_t end = richText.size();
    int k = 0;
    ForEachShown(richText, [&](size_t at, size_t len, char32_t) {
        if (k == count) {
            // Stopping at the next shown character keeps the tags in between: with a red A, its
            // closing tag and then B, a count of 1 ends just before B, so the colour is closed.
            end = at;
            return false;
        }
        ++k;
        end = at + len;
        return true;
    });
    return richText.substr(0, end);
}

// The waits are worked out once, so later changes to the speed or delay fields have no effect on
// them. 20 characters per second give 0.05 s a letter, and 0.01 s when hurried by 5.
void TypewriterEffect::Awake() {
    if (!textBox) textBox = GetComponent<Text>();
    letterWait_ = 1.0f / charactersPerSecond;
    punctuationWait_ = interpunctuationDelay;
    hurriedWait_ = 1.0f / (charactersPerSecond * static_cast<float>(skipSpeedup));
    doneWait_ = sendDoneDelay;
    startWait_ = startDelay;
}

void TypewriterEffect::OnEnable() {
    if (!SkipOverrideInvoke) {
        quickSkip_ = false;
        SetText(DisplayText);
        return;
    }
    fullText_ = DisplayText;
    count_ = VisibleCharacterCount(fullText_);
    SetVisible(count_);
    readyForNewText_ = true;
    textEnded_ = true;
    // With these flags set, a later press does nothing, as Skip returns at once.
    allSkipped_ = true;
    currentlySkipping_ = true;
    quickSkip_ = false;
    if (CanThisInvoke) CompleteTextRevealed.Invoke(true);
}

void TypewriterEffect::SetVisible(int count) {
    // The clamp lets Reveal add one without checking, even for an empty text.
    visible_ = std::max(0, std::min(count, count_));
    if (textBox) textBox->SetText(VisiblePrefix(fullText_, visible_));
}

void TypewriterEffect::SetText(const std::string& text) {
    fullText_ = text;
    count_ = VisibleCharacterCount(fullText_);
    allSkipped_ = false;
    quickSkip_ = false;
    textEnded_ = false;
    currentlySkipping_ = false;
    // Opens the guard in PrepareForNewText, so a new text replaces one still being revealed.
    readyForNewText_ = true;
    PrepareForNewText();
}

void TypewriterEffect::PrepareForNewText() {
    if (!readyForNewText_) return;
    readyForNewText_ = false;
    currentlySkipping_ = false;
    StopCoroutine(reveal_);
    SetVisible(0);
    index_ = 0;
    reveal_ = StartCoroutine(Reveal());
}

Routine TypewriterEffect::Reveal() {
    {
        WaitForSeconds start(startWait_);
        co_await start;
    }
    const int n = count_;
    while (index_ <= n) {
        // With three characters, indices 0 and 1 take this branch and the third goes to the other,
        // which ends the text without raising CharacterRevealed. An empty text goes straight there
        // and still completes.
        if (index_ < n - 1) {
            const char32_t c = ShownAt(fullText_, index_);
            SetVisible(visible_ + 1);
            // Chosen anew for each letter, so a press speeds up the next one; hurrying also
            // overrides the punctuation pause.
            const float wait = currentlySkipping_ ? hurriedWait_
                               : IsPunctuation(c) ? punctuationWait_
                                                  : letterWait_;
            WaitForSeconds letter(wait);
            co_await letter;
            CharacterRevealed.Invoke(c);
            ++index_;
        } else {
            SetVisible(visible_ + 1);
            WaitForSeconds done(doneWait_);
            co_await done;
            if (CanThisInvoke && !textEnded_) CompleteTextRevealed.Invoke(true);
            textEnded_ = true;
            readyForNewText_ = true;
            co_return;
        }
    }
}

Routine TypewriterEffect::SkipWatcher() {
    quickSkip_ = true;
    // Hurrying ends with one letter left; from then on allSkipped_ makes Skip ignore presses.
    WaitUntil lastLetter([this] { return visible_ == count_ - 1; });
    co_await lastLetter;
    currentlySkipping_ = false;
    allSkipped_ = true;
}

void TypewriterEffect::Update() {
    const bool pressed = Input::GetMouseButtonDown(0) ||
                         (Input::touchCount() > 0 && Input::GetTouch(0).phase == TouchPhase::Began);
    if (pressed && visible_ != count_ - 1) Skip();
}

void TypewriterEffect::Skip(bool /*quickSkipNeeded*/) {
    if (allSkipped_ || textEnded_) return;
    currentlySkipping_ = true;
    if (!quickSkip_) {
        PlayUISound(SoundChannel::Click, "Click");
        watcher_ = StartCoroutine(SkipWatcher());
        return;
    }
    // Both coroutines stop first, so Reveal cannot raise the completion event a second time.
    StopCoroutine(reveal_);
    StopCoroutine(watcher_);
    SetVisible(count_);
    readyForNewText_ = true;
    quickSkip_ = false;
    if (CanThisInvoke) CompleteTextRevealed.Invoke(true);
    textEnded_ = true;
    allSkipped_ = true;
}

}  // namespace kolvant
