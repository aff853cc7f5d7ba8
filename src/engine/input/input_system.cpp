/*
 * Turns queued raw input into the per-frame state that Input reads. The Queue methods only append;
 * BeginFrame ages the touches, clears the one-frame flags, polls the sources and then applies the
 * queue in order, so keys, buttons and touches change at one point in the frame. The left mouse
 * button, the tap keys and some controller buttons also make touches, so a game that reads only
 * touches responds to them too.
 */
#include "engine/input/input_system.h"

#include <algorithm>

#include "engine/core/application.h"
#include "engine/input/screen.h"

namespace kolvant {

namespace {
// Synthetic taps use ids well away from the mouse's.
constexpr int kFirstSyntheticId = -2;
constexpr int kLastSyntheticId = -1000;

// Sets xFraction, a share of the screen's width, only when it returns true, so callers may pass an
// uninitialised float.
bool IsTapKey(KeyCode k, float& xFraction) {
    switch (k) {
        case KeyCode::LeftArrow:
        case KeyCode::A:
            xFraction = 0.25f;
            return true;
        case KeyCode::RightArrow:
        case KeyCode::D:
            xFraction = 0.75f;
            return true;
        default:
            return false;
    }
}

// Uses the same quarter and three-quarter points as the keys, so both devices tap the same spots.
bool IsTapButton(ControllerButton b, float& xFraction) {
    switch (b) {
        case ControllerButton::LeftShoulder:
        case ControllerButton::DPadLeft:
            xFraction = 0.25f;
            return true;
        case ControllerButton::RightShoulder:
        case ControllerButton::DPadRight:
            xFraction = 0.75f;
            return true;
        default:
            return false;
    }
}
}  // namespace

// Adds the system to the current engine on first use, so an early Input call still finds one.
InputSystem& InputSystem::Get() {
    Engine& engine = Engine::Current();
    if (auto* s = engine.GetSystem<InputSystem>()) return *s;
    return engine.AddSystem<InputSystem>();
}

void InputSystem::SetScreenSize(int width, int height) {
    // A width of 0 or less becomes 1, so the size can be used as a divisor.
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

void InputSystem::QueueKey(KeyCode key, bool down) {
    queue_.emplace_back(RawEvent::Kind::Key, static_cast<int>(key), down);
}
void InputSystem::QueuePointerDown(int id, Vector2 p) {
    queue_.emplace_back(RawEvent::Kind::PointerDown, id, true, p);
}
void InputSystem::QueuePointerMove(int id, Vector2 p) {
    queue_.emplace_back(RawEvent::Kind::PointerMove, id, true, p);
}
void InputSystem::QueuePointerUp(int id, Vector2 p) {
    queue_.emplace_back(RawEvent::Kind::PointerUp, id, false, p);
}
void InputSystem::QueuePointerCancel(int id) {
    // Carries no position; the touch is cancelled where it last was.
    queue_.emplace_back(RawEvent::Kind::PointerCancel, id, false);
}
void InputSystem::QueueMouseButton(int button, bool down, Vector2 p) {
    queue_.emplace_back(RawEvent::Kind::MouseButton, button, down, p);
}
void InputSystem::QueueMouseMove(Vector2 p) {
    queue_.emplace_back(RawEvent::Kind::MouseMove, 0, false, p);
}
void InputSystem::QueueControllerButton(ControllerButton button, bool down) {
    queue_.emplace_back(RawEvent::Kind::Controller, static_cast<int>(button), down);
}
void InputSystem::QueueText(std::string utf8) {
    RawEvent e(RawEvent::Kind::Text);
    e.text = std::move(utf8);
    queue_.push_back(std::move(e));
}
void InputSystem::QueueReleaseAll() {
    // Queued like the rest, so a press queued ahead of it is applied first and then released with
    // the others.
    queue_.emplace_back(RawEvent::Kind::ReleaseAll);
}

bool InputSystem::GetTextKeyDown(KeyCode key) const {
    return key < KeyCode::Count && textKeyDown_[static_cast<size_t>(key)];
}

void InputSystem::SetWindowFocus(bool hasFocus) {
    windowFocus_ = hasFocus;
    // Focus and minimising are reported separately, so both are remembered: a window restored
    // without focus still counts as unfocused.
    Application::SetFocused(windowFocus_ && !windowMinimised_);
}

void InputSystem::SetWindowMinimised(bool minimised) {
    windowMinimised_ = minimised;
    Application::SetFocused(windowFocus_ && !windowMinimised_);
}

// Call once per frame, before game code reads input: a second call would drop the down and up
// flags and age the touches again.
void InputSystem::BeginFrame() {
    // Last frame's ends leave; what began or moved then is stationary until it moves again.
    std::erase_if(touches_, [](const TouchState& t) {
        return t.touch.phase == TouchPhase::Ended || t.touch.phase == TouchPhase::Canceled;
    });
    for (TouchState& t : touches_) {
        // In endAs, Began means that no end is waiting. Any other value is the end of a touch
        // lifted in its first frame, shown now, one frame late.
        if (t.endAs != TouchPhase::Began) {
            t.touch.phase = t.endAs;
            t.endAs = TouchPhase::Began;
        } else {
            t.touch.phase = TouchPhase::Stationary;
        }
    }
    // Down and up flags last one frame; the held flags are left alone, as they stand until a
    // release.
    keyDown_.reset();
    keyUp_.reset();
    textKeyDown_.reset();
    buttonDown_.reset();
    buttonUp_.reset();
    mouseDown_.fill(false);
    mouseUp_.fill(false);
    text_.clear();

    const int64_t frame = Engine::Current().clock().frameCount;
    // Polled before the swap, so what a source queues here still counts in this frame.
    for (auto& source : sources_) source->Poll(frame, *this);

    // Apply from a swapped list: a hook may queue more, which waits for the next frame.
    applying_.swap(queue_);
    for (const RawEvent& e : applying_) Apply(e);
    // Must be empty by the next swap, which would otherwise put these events back in queue_ to be
    // applied twice.
    applying_.clear();
}

// Finds only a touch that can still change. One that has ended, or is waiting to end, is passed
// over, so its id can begin a new touch while the old one is still listed.
InputSystem::TouchState* InputSystem::FindTouch(int id) {
    for (TouchState& t : touches_)
        if (t.touch.fingerId == id && t.touch.phase != TouchPhase::Ended &&
            t.touch.phase != TouchPhase::Canceled && t.endAs == TouchPhase::Began)
            return &t;
    return nullptr;
}

void InputSystem::PointerDown(int id, Vector2 p) {
    if (FindTouch(id)) return;  // a second down without an up: keep the first
    TouchState t;
    t.touch = {id, p, TouchPhase::Began, OverUI(p)};
    touches_.push_back(t);
}

void InputSystem::PointerMove(int id, Vector2 p) {
    TouchState* t = FindTouch(id);
    // A report of the same position is no movement, so the touch stays Stationary.
    if (!t || t->touch.position == p) return;
    t->touch.position = p;
    t->touch.overUI = OverUI(p);
    // A touch keeps Began through its first frame, so the game still sees it begin.
    if (t->touch.phase != TouchPhase::Began) t->touch.phase = TouchPhase::Moved;
}

void InputSystem::PointerEnd(int id, Vector2 p, TouchPhase phase, bool hasPosition) {
    TouchState* t = FindTouch(id);
    if (!t) return;
    if (hasPosition) t->touch.position = p;
    // Lifted in the frame it began: it shows as Began now and ends next frame.
    if (t->touch.phase == TouchPhase::Began)
        t->endAs = phase;
    else
        t->touch.phase = phase;
}

// Begins and ends a touch at once; PointerEnd spreads that over two frames, Began and then Ended.
// On a 1080 by 1920 screen, a fraction of 0.25 taps at (270, 960).
void InputSystem::SyntheticTap(float xFraction) {
    const int id = nextSyntheticId_;
    // Ids run from -2 down to -1000 and then start again at -2, so taps close together have
    // different ids and none takes the mouse's -1.
    nextSyntheticId_ = id <= kLastSyntheticId ? kFirstSyntheticId : id - 1;
    const Vector2 p{static_cast<float>(width_) * xFraction, static_cast<float>(height_) * 0.5f};
    PointerDown(id, p);
    PointerEnd(id, p, TouchPhase::Ended, true);
}

void InputSystem::Apply(const RawEvent& e) {
    using K = RawEvent::Kind;
    switch (e.kind) {
        case K::Key: {
            // Key code 0 is refused along with those out of range, whereas controller codes begin
            // at 0.
            if (e.code <= 0 || e.code >= static_cast<int>(kKeys)) return;
            const auto i = static_cast<size_t>(e.code);
            if (e.down) {
                if (keyHeld_[i]) return;  // held keys do not repeat
                // Set for typed keys too, so that their repeats are dropped as well; textKeyHeld_
                // is what hides them from GetKey.
                keyHeld_[i] = true;
                if (textFocus_) {
                    // Typed into a field: no tap, nothing the game reads.
                    textKeyDown_[i] = textKeyHeld_[i] = true;
                    return;
                }
                keyDown_[i] = true;
                float x;
                if (IsTapKey(static_cast<KeyCode>(e.code), x)) SyntheticTap(x);
            } else if (keyHeld_[i]) {
                keyHeld_[i] = false;
                // The mark made at the press decides, not the present focus. A key pressed in a
                // field and let go after the field lost focus gives the game no key-up, while one
                // pressed in play and let go in a field still does.
                if (textKeyHeld_[i])
                    textKeyHeld_[i] = false;
                else
                    keyUp_[i] = true;
            }
            return;
        }
        case K::Controller: {
            if (e.code < 0 || e.code >= static_cast<int>(kButtons)) return;
            const auto i = static_cast<size_t>(e.code);
            if (e.down) {
                // A repeated down is dropped, so one press makes one tap.
                if (buttonHeld_[i]) return;
                buttonHeld_[i] = buttonDown_[i] = true;
                float x;
                if (IsTapButton(static_cast<ControllerButton>(e.code), x)) SyntheticTap(x);
            } else if (buttonHeld_[i]) {
                buttonHeld_[i] = false;
                buttonUp_[i] = true;
            }
            return;
        }
        case K::PointerDown:
            PointerDown(e.code, e.position);
            return;
        case K::PointerMove:
            PointerMove(e.code, e.position);
            return;
        case K::PointerUp:
            PointerEnd(e.code, e.position, TouchPhase::Ended, true);
            return;
        case K::PointerCancel:
            PointerEnd(e.code, {}, TouchPhase::Canceled, false);
            return;
        case K::MouseButton: {
            if (e.code < 0 || e.code >= kMouseButtons) return;
            const auto b = static_cast<size_t>(e.code);
            // Taken before the check below, so even a repeated report moves the cursor.
            mousePosition_ = e.position;
            // Without a change of state, no flag is set and no touch begins or ends.
            if (e.down == mouseHeld_[b]) return;
            mouseHeld_[b] = e.down;
            (e.down ? mouseDown_ : mouseUp_)[b] = true;
            // The left button is also a touch, so mouse and finger play alike.
            if (b == 0) {
                if (e.down)
                    PointerDown(Input::kMouseFingerId, e.position);
                else
                    PointerEnd(Input::kMouseFingerId, e.position, TouchPhase::Ended, true);
            }
            return;
        }
        case K::MouseMove:
            mousePosition_ = e.position;
            // With the left button up there is no touch to drag, and only the cursor moves.
            if (mouseHeld_[0]) PointerMove(Input::kMouseFingerId, e.position);
            return;
        case K::Text:
            // Several text events in one frame join up in the order they came.
            text_ += e.text;
            return;
        case K::ReleaseAll:
            // The up flags are worked out from the held ones, so this has to come before the
            // resets. Typed keys are left out, as the game saw no key-down for them.
            for (size_t i = 0; i < kKeys; ++i)
                if (keyHeld_[i] && !textKeyHeld_[i]) keyUp_[i] = true;
            keyHeld_.reset();
            textKeyHeld_.reset();
            for (size_t i = 0; i < kButtons; ++i)
                if (buttonHeld_[i]) buttonUp_[i] = true;
            buttonHeld_.reset();
            for (int b = 0; b < kMouseButtons; ++b)
                if (mouseHeld_[static_cast<size_t>(b)]) mouseUp_[static_cast<size_t>(b)] = true;
            mouseHeld_.fill(false);
            // PointerEnd changes touches in place and removes none, so the loop may call it. A
            // touch that began this frame still shows as Began and turns Canceled in the next.
            for (TouchState& t : touches_)
                PointerEnd(t.touch.fingerId, {}, TouchPhase::Canceled, false);
            return;
    }
}

// ---- static access ----

namespace {
// GetTouch returns a reference, so an index out of range needs an object that outlives the call.
const Touch kNoTouch{};
InputSystem& In() {
    return InputSystem::Get();
}
bool InRange(int b) {
    return b >= 0 && b < 3;
}
}  // namespace

int Input::touchCount() {
    // Counts touches that ended this frame too; they leave at the next BeginFrame.
    return static_cast<int>(In().touches_.size());
}

const Touch& Input::GetTouch(int i) {
    auto& touches = In().touches_;
    if (i < 0 || i >= static_cast<int>(touches.size())) return kNoTouch;
    // Refers into the live list, which BeginFrame changes; copy the touch to keep it beyond this
    // frame.
    return touches[static_cast<size_t>(i)].touch;
}

bool Input::GetMouseButtonDown(int b) {
    return InRange(b) && In().mouseDown_[static_cast<size_t>(b)];
}
bool Input::GetMouseButton(int b) {
    return InRange(b) && In().mouseHeld_[static_cast<size_t>(b)];
}
bool Input::GetMouseButtonUp(int b) {
    return InRange(b) && In().mouseUp_[static_cast<size_t>(b)];
}
Vector2 Input::mousePosition() {
    return In().mousePosition_;
}

bool Input::GetKeyDown(KeyCode k) {
    return k < KeyCode::Count && In().keyDown_[static_cast<size_t>(k)];
}
bool Input::GetKey(KeyCode k) {
    if (k >= KeyCode::Count) return false;
    const auto i = static_cast<size_t>(k);
    // A key held since it was typed into a text field does not count as held for the game.
    return In().keyHeld_[i] && !In().textKeyHeld_[i];
}
bool Input::GetKeyUp(KeyCode k) {
    return k < KeyCode::Count && In().keyUp_[static_cast<size_t>(k)];
}
bool Input::GetButtonDown(ControllerButton b) {
    return b < ControllerButton::Count && In().buttonDown_[static_cast<size_t>(b)];
}
bool Input::GetButton(ControllerButton b) {
    return b < ControllerButton::Count && In().buttonHeld_[static_cast<size_t>(b)];
}
const std::string& Input::inputString() {
    return In().text_;
}

bool Input::backKeyDown() {
    // GetKeyDown leaves out keys typed into a text field, so Escape pressed there is not a back
    // key.
    return GetKeyDown(KeyCode::Escape) || GetKeyDown(KeyCode::Back) ||
           GetButtonDown(ControllerButton::B);
}

void Input::SetPointerOverUIHook(std::function<bool(Vector2)> hook) {
    In().SetPointerOverUIHook(std::move(hook));
}

int Screen::width() {
    // The same size places the synthetic taps, so a single SetSize keeps both in step.
    return In().screenWidth();
}
int Screen::height() {
    return In().screenHeight();
}
void Screen::SetSize(int width, int height) {
    In().SetScreenSize(width, height);
}

}  // namespace kolvant
