// What the game reads of the player's input this frame: touches (the mouse and the desktop
// tap keys count as touches), keys, mouse buttons and the back key.
#pragma once

#include <functional>
#include <string>

#include "engine/core/math.h"
#include "engine/input/key_code.h"

namespace kolvant {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;        // the mouse and synthetic taps use negative ids
    Vector2 position{0, 0};  // pixels, origin bottom-left
    TouchPhase phase = TouchPhase::Canceled;
    bool overUI = false;  // the position hits a user-interface element
};

class Input {
public:
    static constexpr int kMouseFingerId = -1;

    /// Touches of this frame, in the order they began.
    static int touchCount();
    /// Out of range gives a touch in phase Canceled.
    static const Touch& GetTouch(int i);

    /// Buttons: 0 left, 1 right, 2 middle.
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    static Vector2 mousePosition();

    static bool GetKeyDown(KeyCode key);
    static bool GetKey(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool GetButtonDown(ControllerButton button);
    static bool GetButton(ControllerButton button);
    /// Text typed this frame (UTF-8).
    static const std::string& inputString();

    /// Escape, the phone's back key, or a controller's B, pressed this frame.
    static bool backKeyDown();

    /// Decides each touch's `overUI` from its position; the UI fills it in.
    static void SetPointerOverUIHook(std::function<bool(Vector2 screenPosition)> hook);
};

}  // namespace kolvant
