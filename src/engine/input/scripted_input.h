// Input for tests and replays: taps, touches, keys and buttons scheduled at given frames.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/input/input_system.h"

namespace kolvant {

class ScriptedInput final : public InputSource {
public:
    /// Adds a scripted source to the current engine's input.
    static ScriptedInput& Attach();

    /// A touch that begins in `frame` at `position` (pixels, origin bottom-left) and ends in
    /// the next frame. Frame N is the Nth engine step; the first is 1.
    ScriptedInput& Tap(int64_t frame, Vector2 position);
    ScriptedInput& TouchDown(int64_t frame, int fingerId, Vector2 position);
    ScriptedInput& TouchMove(int64_t frame, int fingerId, Vector2 position);
    ScriptedInput& TouchUp(int64_t frame, int fingerId, Vector2 position);
    /// Down in `frame`, up in the next.
    ScriptedInput& KeyPress(int64_t frame, KeyCode key);
    ScriptedInput& KeyDown(int64_t frame, KeyCode key);
    ScriptedInput& KeyUp(int64_t frame, KeyCode key);
    ScriptedInput& ButtonPress(int64_t frame, ControllerButton button);
    /// A left click: down in `frame`, up in the next.
    ScriptedInput& Click(int64_t frame, Vector2 position);

    /// Everything scheduled has been fed.
    bool finished() const { return next_ == steps_.size(); }

    void Poll(int64_t frame, InputSystem& input) override;

private:
    struct Step {
        int64_t frame;
        std::function<void(InputSystem&)> apply;
    };
    ScriptedInput& At(int64_t frame, std::function<void(InputSystem&)> apply);

    std::vector<Step> steps_;  // by frame, in the order scheduled within a frame
    size_t next_ = 0;
    int nextTapId_ = 1000;  // clear of real fingers' small ids
};

}  // namespace kolvant
