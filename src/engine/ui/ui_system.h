// The UI system: keeps the canvases, lays them out, finds what the pointer is over, and routes
// presses, clicks, drags, wheel scrolls, typed text and keys to the controls.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace kolvant {

class Canvas;
class Graphic;
class GameObject;
class LayoutGroup;
class ScreenDrawList;

struct PointerEventData {
    int pointerId = 0;
    Vector2 position{0, 0};  // screen pixels, origin bottom left
    Vector2 delta{0, 0};     // since the previous event of this pointer
    Vector2 pressPosition{0, 0};
    Vector2 scrollDelta{0, 0};  // wheel steps; positive y scrolls up
    bool dragging = false;
};

/// Keys the UI reacts to; the input layer translates its own key codes.
enum class UIKey { Backspace, Delete, Left, Right, Home, End, Enter, Escape, SelectAll, Paste };

/// Mixed into components that take pointer events. The system sends a press to the nearest
/// handler above the graphic that was hit, and a drag to the nearest drag handler.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual bool HandlesPress() const { return false; }
    virtual bool HandlesDrag() const { return false; }
    virtual bool HandlesScroll() const { return false; }

    virtual void OnPointerEnter(PointerEventData&) {}
    virtual void OnPointerExit(PointerEventData&) {}
    virtual void OnPointerDown(PointerEventData&) {}
    virtual void OnPointerUp(PointerEventData&) {}
    virtual void OnPointerClick(PointerEventData&) {}
    virtual void OnBeginDrag(PointerEventData&) {}
    virtual void OnDrag(PointerEventData&) {}
    virtual void OnEndDrag(PointerEventData&) {}
    virtual void OnScroll(PointerEventData&) {}
};

/// Components that take keyboard focus (the input field).
class FocusHandler {
public:
    virtual ~FocusHandler() = default;
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
    virtual void OnTextInput(std::string_view) {}
    virtual void OnKey(UIKey) {}
};

class UISystem final : public EngineSystem {
public:
    // Routes the pointer from the input system's snapshot, so it runs after it.
    static constexpr SystemOrder kOrder{FramePhase::Input, 30};

    /// The system of the current engine, added on first use.
    static UISystem& Get();
    static UISystem* Find();

    /// The window in pixels (the engine's Screen); canvases scale to it.
    Vector2 screenSize() const;
    void SetScreenSize(Vector2 size);
    /// Screen pixels a pointer must move before a press becomes a drag.
    float dragThreshold = 10.0f;

    // Pointer input in screen pixels (origin bottom left), handled at once. Each frame the
    // system feeds the engine's touches, mouse, typed text and editing keys through these.
    void PointerDown(int pointerId, Vector2 position);
    void PointerMove(int pointerId, Vector2 position);
    void PointerUp(int pointerId, Vector2 position);
    /// The touch was taken away (no click).
    void PointerCancel(int pointerId);
    /// Hover for a mouse with no button held.
    void PointerHover(Vector2 position);
    void Scroll(Vector2 position, Vector2 wheelDelta);
    void TypeText(std::string_view utf8);
    void PressKey(UIKey key);

    /// The topmost graphic that takes the pointer at the screen point, or null.
    Graphic* RaycastTop(Vector2 screenPosition);
    /// Every graphic that takes the pointer at the screen point, topmost first.
    std::vector<Graphic*> RaycastAll(Vector2 screenPosition);
    /// True when a raycast-target UI element is under the screen point: the game ignores
    /// touches there.
    bool IsPointerOverUI(Vector2 screenPosition);

    /// The object with keyboard focus (an input field), or null.
    GameObject* selected() const { return selected_.get(); }
    void SetSelected(GameObject* object);
    /// Told true when a text field takes focus and false when it loses it, so the platform can
    /// open or close its text input (an on-screen keyboard on a phone).
    std::function<void(bool)> onTextInputWanted;
    /// Reads the clipboard for pasting; empty when the platform has none.
    std::function<std::string()> clipboardText;

    /// Lays out every canvas: content fitting, layout groups, anchored positions.
    void UpdateLayout();
    /// Lays out only the canvases where something changed since their last layout: a
    /// rectangle, the tree (activation, components, children, order), the canvas size or a
    /// measured text. What a frame does before input and drawing.
    void UpdateChangedLayout();
    /// Canvases in draw order (sorting order, then the order they were enabled).
    std::vector<Canvas*> CanvasesInOrder() const;
    /// Records every canvas into `list`, in draw order (the screen painter calls this).
    void Paint(ScreenDrawList& list);

    UISystem();
    ~UISystem() override;
    void BeginFrame() override;

    // Canvas registration (Canvas calls these).
    void Register(Canvas& canvas);
    void Unregister(Canvas& canvas);

private:
    struct Pointer {
        int id = 0;
        bool down = false;
        PointerEventData data;
        Ref<Component> press;  // the press handler
        Ref<Component> drag;   // the drag handler, once dragging or eligible
        Ref<Component> hover;
        bool eligibleForClick = false;
    };

    Pointer& GetPointer(int id);
    Pointer* FindPointer(int id);
    void CollectGraphics(std::vector<Graphic*>& out) const;
    void UpdateHover(Pointer& p, Component* now);

    void ReadInput();
    /// The active canvases in draw order, in a list kept from frame to frame.
    const std::vector<Canvas*>& OrderedCanvases() const;
    static bool NeedsLayout(Canvas& canvas);
    void LayOut(Canvas& canvas);
    /// Fits and arranges everything under `root`, twice where a fitter or a group reads sizes.
    void LayOutSubtree(GameObject& root);

    std::vector<Ref<Canvas>> canvases_;
    mutable std::vector<Canvas*> ordered_;
    std::vector<Graphic*> paintGraphics_;
    std::vector<LayoutGroup*> arrangeGroups_;
    std::vector<Pointer> pointers_;
    Ref<GameObject> selected_;
    int painterId_ = -1;
    Vector2 lastMouse_{-1, -1};
};

/// The nearest component at or above `object` whose handler answers `want`; null if none.
Component* FindHandler(GameObject* object, bool (PointerHandler::*want)() const);

}  // namespace kolvant
