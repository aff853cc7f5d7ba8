/*
 * Keeps a list of closures ordered by frame and plays them into InputSystem's queue. The touch,
 * key, button and click methods wrap Queue calls in steps and pass them to At, which finds their
 * place in the list; Poll then runs the steps that are due and moves next_ past them. Fed steps
 * stay in the list below next_, so next_ reaching the list's size means nothing is left.
 */
#include "engine/input/scripted_input.h"

#include <algorithm>

namespace kolvant {

ScriptedInput& ScriptedInput::Attach() {
    return InputSystem::Get().AddSource<ScriptedInput>();
}

// With frames 1, 3, 3 listed and next_ at 1, a step for frame 3 goes to index 3, while one for
// frame 1 goes to index 1 and is fed by the next Poll.
ScriptedInput& ScriptedInput::At(int64_t frame, std::function<void(InputSystem&)> apply) {
    // After every step of the same frame, and never before what was already fed.
    auto it = std::upper_bound(steps_.begin() + static_cast<std::ptrdiff_t>(next_), steps_.end(),
                               frame, [](int64_t f, const Step& s) { return f < s.frame; });
    steps_.insert(it, Step{frame, std::move(apply)});
    return *this;
}

ScriptedInput& ScriptedInput::Tap(int64_t frame, Vector2 p) {
    // Each tap takes a fresh id, so taps that overlap in time stay separate pointers.
    const int id = nextTapId_++;
    TouchDown(frame, id, p);
    return TouchUp(frame + 1, id, p);
}

ScriptedInput& ScriptedInput::TouchDown(int64_t frame, int id, Vector2 p) {
    return At(frame, [=](InputSystem& in) { in.QueuePointerDown(id, p); });
}
ScriptedInput& ScriptedInput::TouchMove(int64_t frame, int id, Vector2 p) {
    return At(frame, [=](InputSystem& in) { in.QueuePointerMove(id, p); });
}
ScriptedInput& ScriptedInput::TouchUp(int64_t frame, int id, Vector2 p) {
    return At(frame, [=](InputSystem& in) { in.QueuePointerUp(id, p); });
}
ScriptedInput& ScriptedInput::KeyPress(int64_t frame, KeyCode key) {
    KeyDown(frame, key);
    return KeyUp(frame + 1, key);
}
ScriptedInput& ScriptedInput::KeyDown(int64_t frame, KeyCode key) {
    return At(frame, [=](InputSystem& in) { in.QueueKey(key, true); });
}
ScriptedInput& ScriptedInput::KeyUp(int64_t frame, KeyCode key) {
    return At(frame, [=](InputSystem& in) { in.QueueKey(key, false); });
}
ScriptedInput& ScriptedInput::ButtonPress(int64_t frame, ControllerButton button) {
    At(frame, [=](InputSystem& in) { in.QueueControllerButton(button, true); });
    return At(frame + 1, [=](InputSystem& in) { in.QueueControllerButton(button, false); });
}
ScriptedInput& ScriptedInput::Click(int64_t frame, Vector2 p) {
    At(frame, [=](InputSystem& in) { in.QueueMouseButton(0, true, p); });
    return At(frame + 1, [=](InputSystem& in) { in.QueueMouseButton(0, false, p); });
}

void ScriptedInput::Poll(int64_t frame, InputSystem& input) {
    // Steps for frames already past (scheduled late) are fed now rather than lost.
    while (next_ < steps_.size() && steps_[next_].frame <= frame) steps_[next_++].apply(input);
}

}  // namespace kolvant
