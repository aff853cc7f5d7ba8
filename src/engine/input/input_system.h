// The engine's input state. Platform adapters and test sources queue raw events at any time;
// each frame begins by applying them in order, so a frame sees one consistent snapshot.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input.h"

namespace kolvant {

class InputSystem;

/// Something that feeds events at the start of each frame (scripted input in tests).
class InputSource {
public:
    virtual ~InputSource() = default;
    /// `frame` is the engine's frame count for the frame beginning (the first frame is 1).
    virtual void Poll(int64_t frame, InputSystem& input) = 0;
};

class InputSystem final : public EngineSystem {
public:
    static constexpr SystemOrder kOrder{FramePhase::Input, 20};

    static constexpr int kDefaultWidth = 1080;
    static constexpr int kDefaultHeight = 2340;

    /// The current engine's input, added to the engine on first use.
    static InputSystem& Get();

    // Raw events; positions in pixels with the origin bottom-left.
    void QueueKey(KeyCode key, bool down);
    void QueuePointerDown(int pointerId, Vector2 position);
    void QueuePointerMove(int pointerId, Vector2 position);
    void QueuePointerUp(int pointerId, Vector2 position);
    void QueuePointerCancel(int pointerId);
    void QueueMouseButton(int button, bool down, Vector2 position);
    void QueueMouseMove(Vector2 position);
    void QueueControllerButton(ControllerButton button, bool down);
    void QueueText(std::string utf8);
    /// Lets go of everything held (the window lost focus).
    void QueueReleaseAll();

    /// A text field has the keyboard focus: from now on keys go to it alone. They make no taps
    /// and the game does not see them (`Input::GetKeyDown` and the back key stay false); the
    /// field reads them through `GetTextKeyDown`. A key keeps going where it went when pressed
    /// until it is released.
    void SetTextFocus(bool focused) { textFocus_ = focused; }
    bool textFocus() const { return textFocus_; }
    /// Pressed this frame while a text field had the keyboard focus.
    bool GetTextKeyDown(KeyCode key) const;
    /// Held, whether it went to the game or to a text field (modifiers for editing keys).
    bool GetAnyKey(KeyCode key) const {
        return key < KeyCode::Count && keyHeld_[static_cast<size_t>(key)];
    }

    /// The window as the platform reports it. The application is focused while its window has
    /// the input focus and is not minimised (see Application::isFocused).
    void SetWindowFocus(bool hasFocus);
    void SetWindowMinimised(bool minimised);

    template <class T, class... Args>
    T& AddSource(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        sources_.push_back(std::move(owned));
        return ref;
    }

    void SetPointerOverUIHook(std::function<bool(Vector2)> hook) { overUI_ = std::move(hook); }

    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    void SetScreenSize(int width, int height);

    void BeginFrame() override;

private:
    friend class Input;

    static constexpr size_t kKeys = static_cast<size_t>(KeyCode::Count);
    static constexpr size_t kButtons = static_cast<size_t>(ControllerButton::Count);
    static constexpr int kMouseButtons = 3;

    struct RawEvent {
        enum class Kind : uint8_t {
            Key,
            PointerDown,
            PointerMove,
            PointerUp,
            PointerCancel,
            MouseButton,
            MouseMove,
            Controller,
            Text,
            ReleaseAll
        };
        explicit RawEvent(Kind k, int c = 0, bool d = false, Vector2 p = {0, 0})
            : kind(k), code(c), down(d), position(p) {}
        Kind kind;
        int code;  // key, pointer id, button
        bool down;
        Vector2 position;
        std::string text;
    };
    struct TouchState {
        Touch touch;
        TouchPhase endAs = TouchPhase::Began;  // Ended/Canceled once lifted in its first frame
    };

    void Apply(const RawEvent& e);
    void PointerDown(int id, Vector2 position);
    void PointerMove(int id, Vector2 position);
    void PointerEnd(int id, Vector2 position, TouchPhase phase, bool hasPosition);
    void SyntheticTap(float xFraction);
    TouchState* FindTouch(int id);
    bool OverUI(Vector2 position) const { return overUI_ && overUI_(position); }

    std::vector<RawEvent> queue_;
    std::vector<RawEvent> applying_;
    std::vector<std::unique_ptr<InputSource>> sources_;
    std::function<bool(Vector2)> overUI_;

    std::vector<TouchState> touches_;
    std::bitset<kKeys> keyHeld_, keyDown_, keyUp_;
    // Keys pressed while a text field had the focus, and those of them still held.
    std::bitset<kKeys> textKeyDown_, textKeyHeld_;
    bool textFocus_ = false;
    bool windowFocus_ = true, windowMinimised_ = false;
    std::bitset<kButtons> buttonHeld_, buttonDown_, buttonUp_;
    std::array<bool, kMouseButtons> mouseHeld_{}, mouseDown_{}, mouseUp_{};
    Vector2 mousePosition_{0, 0};
    std::string text_;
    int nextSyntheticId_ = -2;

    int width_ = kDefaultWidth;
    int height_ = kDefaultHeight;
};

}  // namespace kolvant
