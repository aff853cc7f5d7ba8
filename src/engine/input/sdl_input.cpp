/*
 * Translates SDL events into InputSystem's raw events, which wait in its queue until a frame
 * begins. HandleSdlEvent picks the case, the mapping helpers turn SDL's keys, buttons and window
 * points into the game's, and values without a counterpart are dropped while the event still
 * counts as handled. Two maps live between events: finger ids in use, and open controllers by
 * joystick instance id. Window focus and minimise changes go straight to InputSystem's setters
 * instead of through the queue.
 */
#include "engine/input/sdl_input.h"

#include <SDL.h>

#include <map>

#include "engine/input/input_system.h"

namespace kolvant {

namespace {

// Letters, digits and function keys are mapped by their distance from the first of their run, so
// SDLK_c is A + 2, which is C. This needs KeyCode to keep A to Z, Alpha0 to Alpha9 and F1 to F12
// unbroken and in order.
KeyCode MapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_RETURN:
        // Both enter keys become one code, so the game cannot tell them apart.
        case SDLK_KP_ENTER:
            return KeyCode::Return;
        case SDLK_ESCAPE:
            return KeyCode::Escape;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_DELETE:
            return KeyCode::Delete;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_RSHIFT:
            return KeyCode::RightShift;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        case SDLK_RCTRL:
            return KeyCode::RightControl;
        case SDLK_LALT:
            return KeyCode::LeftAlt;
        case SDLK_RALT:
            return KeyCode::RightAlt;
        case SDLK_AC_BACK:
            return KeyCode::Back;
        // HandleSdlEvent queues nothing for None.
        default:
            return KeyCode::None;
    }
}

// Leaves `out` unwritten when it returns false, so callers may read it only after true.
bool MapButton(Uint8 b, ControllerButton& out) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            out = ControllerButton::A;
            return true;
        case SDL_CONTROLLER_BUTTON_B:
            out = ControllerButton::B;
            return true;
        case SDL_CONTROLLER_BUTTON_X:
            out = ControllerButton::X;
            return true;
        case SDL_CONTROLLER_BUTTON_Y:
            out = ControllerButton::Y;
            return true;
        case SDL_CONTROLLER_BUTTON_BACK:
            out = ControllerButton::Back;
            return true;
        case SDL_CONTROLLER_BUTTON_START:
            out = ControllerButton::Start;
            return true;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            out = ControllerButton::LeftShoulder;
            return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            out = ControllerButton::RightShoulder;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            out = ControllerButton::DPadUp;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            out = ControllerButton::DPadDown;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            out = ControllerButton::DPadLeft;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            out = ControllerButton::DPadRight;
            return true;
        default:
            return false;
    }
}

// SDL numbers the middle button 2 and the right one 3; here right is 1 and middle is 2. The -1 for
// other buttons keeps them out of the queue, whose button state holds three.
int MouseButton(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

// Window points to Screen pixels (they differ on high-density displays), y flipped.
Vector2 ToScreen(Uint32 windowId, int x, int y) {
    const InputSystem& in = InputSystem::Get();
    // The scale stays 1 when the window is not found or reports an empty size, which also avoids
    // dividing by zero.
    float sx = 1, sy = 1;
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(w, &ww, &wh);
        if (ww > 0 && wh > 0) {
            sx = static_cast<float>(in.screenWidth()) / static_cast<float>(ww);
            sy = static_cast<float>(in.screenHeight()) / static_cast<float>(wh);
        }
    }
    // With a 400 by 800 point window and an 800 by 1600 pixel screen, (100, 200) scales to (200,
    // 400) and flips to (200, 1200).
    return {static_cast<float>(x) * sx,
            static_cast<float>(in.screenHeight()) - static_cast<float>(y) * sy};
}

// SDL's finger ids are large and arbitrary; the game sees small ones, reused once lifted.
std::map<SDL_FingerID, int>& Fingers() {
    static std::map<SDL_FingerID, int> fingers;
    return fingers;
}
// Returns the finger's small id. An unknown finger gets a new one only if `assign` is set, and
// otherwise -1.
int FingerId(SDL_FingerID f, bool assign) {
    auto& m = Fingers();
    if (auto it = m.find(f); it != m.end()) return it->second;
    if (!assign) return -1;
    int id = 0;
    // Finds the lowest free id. The map is ordered by SDL's ids, not ours, so after each clash the
    // scan starts over: an entry already passed may hold the next candidate. With 0 and 2 in use,
    // 0 clashes, 1 does not, and the result is 1.
    for (bool taken = true; taken;) {
        taken = false;
        for (const auto& [_, v] : m)
            if (v == id) {
                taken = true;
                ++id;
                break;
            }
    }
    m[f] = id;
    return id;
}

std::map<SDL_JoystickID, SDL_GameController*>& Controllers() {
    static std::map<SDL_JoystickID, SDL_GameController*> controllers;
    return controllers;
}

}  // namespace

bool HandleSdlEvent(const SDL_Event& e) {
    InputSystem& in = InputSystem::Get();
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is swallowed, so a held key is queued as one press and one release.
            if (e.key.repeat) return true;
            KeyCode k = MapKey(e.key.keysym.sym);
            if (k != KeyCode::None) in.QueueKey(k, e.type == SDL_KEYDOWN);
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL mirrors touches as mouse events; the finger events already count.
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;
            int b = MouseButton(e.button.button);
            if (b >= 0)
                in.QueueMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN,
                                    ToScreen(e.button.windowID, e.button.x, e.button.y));
            return true;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
            in.QueueMouseMove(ToScreen(e.motion.windowID, e.motion.x, e.motion.y));
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;  // the mouse, mirrored
            // SDL gives finger positions as fractions of the window from its top left. On a 1080
            // by 2340 screen, (0.25, 0.75) becomes (270, 585).
            const Vector2 p{e.tfinger.x * static_cast<float>(in.screenWidth()),
                            (1.0f - e.tfinger.y) * static_cast<float>(in.screenHeight())};
            // Only a touch going down may claim an id. A move or lift of a finger not in the map,
            // such as one still resting after focus was lost, yields -1 and is ignored.
            const int id = FingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (id < 0) return true;
            if (e.type == SDL_FINGERDOWN) {
                in.QueuePointerDown(id, p);
            } else if (e.type == SDL_FINGERMOTION) {
                in.QueuePointerMove(id, p);
            } else {
                in.QueuePointerUp(id, p);
                // The id is freed only after the lift is queued under it. The next finger down may
                // take it again, and its events come later in the queue.
                Fingers().erase(e.tfinger.fingerId);
            }
            return true;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // Here `which` is a device index, while removal events carry the instance id. Storing
            // the controller under its instance id is what lets the removal case find it.
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which))
                Controllers()[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = Controllers().find(e.cdevice.which); it != Controllers().end()) {
                SDL_GameControllerClose(it->second);
                Controllers().erase(it);
            }
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            ControllerButton b;
            if (MapButton(e.cbutton.button, b))
                in.QueueControllerButton(b, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        }
        case SDL_TEXTINPUT:
            in.QueueText(e.text.text);
            return true;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Everything held is let go, because the releases may go to another window.
                    // Clearing the fingers as well makes their later moves and lifts unknown, so
                    // they cannot act on ids that new touches have taken.
                    in.QueueReleaseAll();
                    Fingers().clear();
                    in.SetWindowFocus(false);
                    return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    in.SetWindowFocus(true);
                    return true;
                case SDL_WINDOWEVENT_MINIMIZED:
                // A hidden window counts as minimised, and being shown, restored or maximised
                // undoes either.
                case SDL_WINDOWEVENT_HIDDEN:
                    in.SetWindowMinimised(true);
                    return true;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN:
                    in.SetWindowMinimised(false);
                    return true;
                default:
                    return false;
            }
        // A phone sends the game to the background as a desktop minimises its window.
        case SDL_APP_WILLENTERBACKGROUND:
            in.SetWindowMinimised(true);
            return true;
        case SDL_APP_DIDENTERFOREGROUND:
            in.SetWindowMinimised(false);
            return true;
        default:
            return false;
    }
}

void CloseSdlControllers() {
    for (auto& [_, c] : Controllers()) SDL_GameControllerClose(c);
    // Emptying the map leaves no closed handle for a later removal event or a second call to close
    // again.
    Controllers().clear();
}

}  // namespace kolvant
