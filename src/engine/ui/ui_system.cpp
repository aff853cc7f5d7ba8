// Canvas bookkeeping, layout passes, hit testing and pointer routing.
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/input/screen.h"
#include "engine/render/screen_draw.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/text_graphic.h"

namespace kolvant {

// Runs the canvases through a frame: BeginFrame drops a lost focus, lays out what changed and
// turns touches, mouse movement and keys into handler calls, and Paint draws the result. Painting
// and hit testing collect graphics in the same depth-first order over the sorted canvases, so what
// is drawn last is hit first. Press and drag targets are kept between calls, so a move or release
// counts after a press with the same id. Get adds the system when it is missing, while Find
// returns null.
UISystem& UISystem::Get() {
    Engine& engine = Engine::Current();
    if (auto* s = engine.GetSystem<UISystem>()) return *s;
    return engine.AddSystem<UISystem>();
}

UISystem* UISystem::Find() {
    return Engine::Exists() ? Engine::Current().GetSystem<UISystem>() : nullptr;
}

void UISystem::Register(Canvas& canvas) {
    for (const auto& c : canvases_)
        if (c.get() == &canvas) return;
    canvases_.emplace_back(&canvas);
}

void UISystem::Unregister(Canvas& canvas) {
    std::erase_if(canvases_, [&](const Ref<Canvas>& c) { return !c || c.get() == &canvas; });
}

std::vector<Canvas*> UISystem::CanvasesInOrder() const {
    return OrderedCanvases();
}

// Returns the shared ordered_ list, which is refilled on each call, so code looping over it must
// not call this again; CanvasesInOrder gives a copy. Sorting orders 2, 0, 2 become 0, 2, 2, and
// the two 2s keep their places because equal values are not swapped.
const std::vector<Canvas*>& UISystem::OrderedCanvases() const {
    ordered_.clear();
    for (const auto& c : canvases_)
        if (c && c->isActiveAndEnabled()) ordered_.push_back(c.get());
    // An insertion sort: stable like the order they were enabled in, and unlike std::stable_sort
    // it needs no buffer for the handful of canvases there are.
    for (size_t i = 1; i < ordered_.size(); ++i)
        for (size_t j = i; j > 0 && ordered_[j - 1]->sortingOrder > ordered_[j]->sortingOrder; --j)
            std::swap(ordered_[j - 1], ordered_[j]);
    return ordered_;
}

namespace {

// The passes walk the transform's own child list: no copy of it per object.
// Both passes return whether they met a fitter or a group: without either, a second round
// would place every rectangle where the first one left it.
bool FitPass(GameObject& o) {
    bool fitted = false;
    // Children are fitted first, so an outer fitter measures inner sizes that are up to date. The
    // call stands left of the ||, since the other way round the first true would skip the
    // remaining children.
    for (Transform* c : o.transform().children())
        if (c->gameObject().activeSelf()) fitted = FitPass(c->gameObject()) || fitted;
    if (ContentSizeFitter* f = o.GetComponent<ContentSizeFitter>()) {
        f->Fit();
        fitted = true;
    }
    return fitted;
}

// `groups` is scratch, used up before the walk goes down. `above` is the parent's rectangle,
// handed down with its value (nothing in the pass changes it once the parent is placed).
bool ArrangePass(GameObject& o, std::vector<LayoutGroup*>& groups,
                 const RectTransform* above = nullptr, const Rect& aboveRect = {}) {
    RectTransform* rt = RectTransform::Of(o);
    // This object's rectangle is settled before its groups place the children inside it, and is
    // then handed down.
    const Rect own = rt ? rt->SyncUnder(above, aboveRect) : Rect{};
    groups.clear();
    o.GetComponents<LayoutGroup>(groups);
    bool arranged = !groups.empty();
    for (LayoutGroup* g : groups) g->Arrange();
    for (Transform* c : o.transform().children())
        if (c->gameObject().activeSelf())
            arranged = ArrangePass(c->gameObject(), groups, rt, own) || arranged;
    return arranged;
}

// A parent comes before its children and siblings keep their order, so the list runs from back to
// front. Inactive branches are skipped whole.
void CollectFrom(GameObject& o, std::vector<Graphic*>& out) {
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled())
            out.push_back(g);
    for (Transform* c : o.transform().children()) CollectFrom(c->gameObject(), out);
}

}  // namespace

// Subtrees marked dirty do not count here, as UpdateChangedLayout handles them without a full
// pass. A measured text that has been destroyed counts as a change.
bool UISystem::NeedsLayout(Canvas& c) {
    if (c.layoutDirty_ || c.gameObject().hierarchyVersion() != c.laidOutHierarchy_ ||
        c.size() != c.laidOutSize_)
        return true;
    for (const auto& t : c.measuredTexts_)
        if (!t || t->ChangedSinceMeasured()) return true;
    return false;
}

void UISystem::LayOut(Canvas& c) {
    c.inLayout_ = true;
    c.measuredTexts_.clear();
    LayOutSubtree(c.gameObject());
    c.inLayout_ = false;
    c.layoutDirty_ = false;
    c.dirtySubtrees_.clear();
    // Taken after the passes, so changes the layout itself made do not trigger another round next
    // time.
    c.laidOutHierarchy_ = c.gameObject().hierarchyVersion();
    c.laidOutSize_ = c.size();
}

void UISystem::LayOutSubtree(GameObject& root) {
    // Two separate statements, so the arrange pass runs even when nothing was fitted. Fitting goes
    // from the leaves up, arranging from the root down.
    const bool fitted = FitPass(root);
    const bool arranged = ArrangePass(root, arrangeGroups_);
    // Fitting again picks up rows whose sizes the groups just set.
    if (!fitted && !arranged) return;
    FitPass(root);
    ArrangePass(root, arrangeGroups_);
}

void UISystem::UpdateLayout() {
    for (Canvas* c : OrderedCanvases()) LayOut(*c);
}

void UISystem::UpdateChangedLayout() {
    for (Canvas* c : OrderedCanvases()) {
        if (NeedsLayout(*c)) {
            LayOut(*c);
        } else if (!c->dirtySubtrees_.empty()) {
            // A clean canvas with dirty parts has just those parts laid out. measuredTexts_ is not
            // cleared, because texts elsewhere in the canvas still have to be watched.
            c->inLayout_ = true;
            for (const auto& r : c->dirtySubtrees_)
                if (RectTransform* root = r.get(); root && root->gameObject().activeInHierarchy())
                    LayOutSubtree(root->gameObject());
            c->inLayout_ = false;
            c->dirtySubtrees_.clear();
        }
    }
}

void UISystem::CollectGraphics(std::vector<Graphic*>& out) const {
    for (Canvas* c : OrderedCanvases()) CollectFrom(c->gameObject(), out);
}

// The UI draws above the world and its effects.
constexpr int kUIPainterOrder = 100;

// The hook looks the system up on each call and keeps no pointer, so it can outlive this object.
// The painter captures this, so the destructor has to remove it.
UISystem::UISystem() {
    // The input system answers whether a touch is over the UI by asking us.
    InputSystem::Get().SetPointerOverUIHook([](Vector2 p) {
        UISystem* s = UISystem::Find();
        return s && s->IsPointerOverUI(p);
    });
    painterId_ =
        ScreenDraw::AddPainter(kUIPainterOrder, [this](ScreenDrawList& list) { Paint(list); });
}

UISystem::~UISystem() {
    ScreenDraw::RemovePainter(painterId_);
    // The engine or its input system may be gone by now, so both are checked. Dropping the text
    // focus stops keys from being held back as typing.
    if (Engine::Exists())
        if (auto* in = Engine::Current().GetSystem<InputSystem>()) {
            in->SetPointerOverUIHook(nullptr);
            in->SetTextFocus(false);
        }
}

Vector2 UISystem::screenSize() const {
    return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

void UISystem::SetScreenSize(Vector2 size) {
    Screen::SetSize(static_cast<int>(size.x), static_cast<int>(size.y));
}

void UISystem::Paint(ScreenDrawList& list) {
    // Objects may have changed since BeginFrame, so the layout is brought up to date again before
    // drawing.
    UpdateChangedLayout();
    for (Canvas* c : OrderedCanvases()) {
        list.BeginCanvas(c->size());
        std::vector<Graphic*>& graphics = paintGraphics_;
        graphics.clear();
        CollectFrom(c->gameObject(), graphics);
        for (Graphic* g : graphics) {
            Rect clip;
            bool clipped = RectMask::ClipFor(g->gameObject(), clip, true);
            if (clipped) {
                // An empty clip means the graphic is wholly masked out. Leaving before PushClip
                // keeps pushes and pops paired.
                if (clip.width <= 0 || clip.height <= 0) continue;
                list.PushClip({clip.x, clip.y, clip.width, clip.height});
            }
            g->Draw(list);
            if (clipped) list.PopClip();
        }
    }
}

// Hits come front to back, as the paint order is walked in reverse. The rectangles are used as
// they stand, so PointerDown and Scroll update the layout first.
std::vector<Graphic*> UISystem::RaycastAll(Vector2 screenPosition) {
    std::vector<Graphic*> graphics, hits;
    CollectGraphics(graphics);
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
        Graphic* g = *it;
        if (!g->raycastTarget || !g->GroupsBlockRaycasts()) continue;
        Canvas* canvas = g->rectTransform().canvas();
        if (!canvas) continue;
        if (g->Raycast(canvas->ScreenToCanvas(screenPosition))) hits.push_back(g);
    }
    return hits;
}

Graphic* UISystem::RaycastTop(Vector2 screenPosition) {
    auto hits = RaycastAll(screenPosition);
    return hits.empty() ? nullptr : hits.front();
}

// A graphic that takes raycasts counts even if no control handles it, so a plain panel also covers
// the world.
bool UISystem::IsPointerOverUI(Vector2 screenPosition) {
    return RaycastTop(screenPosition) != nullptr;
}

// Searches upwards from the hit object for the nearest enabled component that wants this kind of
// event. A hit on a slider's track finds the Slider one level up. Separate searches let a button
// take the press while the list around it takes the drag. A null object gives null.
Component* FindHandler(GameObject* object, bool (PointerHandler::*want)() const) {
    for (GameObject* o = object; o; o = o->Parent()) {
        for (const auto& c : o->components()) {
            auto* h = dynamic_cast<PointerHandler*>(c.get());
            if (h && (h->*want)() && c->isActiveAndEnabled()) return c.get();
        }
    }
    return nullptr;
}

namespace {
// An empty reference gives null. Callers convert again before each callback, because an earlier
// one may have destroyed the target.
PointerHandler* AsHandler(const Ref<Component>& c) {
    return dynamic_cast<PointerHandler*>(c.get());
}
}  // namespace

UISystem::Pointer* UISystem::FindPointer(int id) {
    for (Pointer& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

UISystem::Pointer& UISystem::GetPointer(int id) {
    if (Pointer* p = FindPointer(id)) return *p;
    pointers_.push_back({});
    pointers_.back().id = id;
    pointers_.back().data.pointerId = id;
    return pointers_.back();
}

void UISystem::UpdateHover(Pointer& p, Component* now) {
    // Staying on the same control sends nothing. Otherwise the old one hears its exit before the
    // new one hears its enter.
    if (p.hover.get() == now) return;
    if (PointerHandler* old = AsHandler(p.hover)) old->OnPointerExit(p.data);
    p.hover = now;
    if (PointerHandler* h = AsHandler(p.hover)) h->OnPointerEnter(p.data);
}

void UISystem::PointerDown(int pointerId, Vector2 position) {
    UpdateChangedLayout();
    Pointer& p = GetPointer(pointerId);
    p.down = true;
    p.data.delta = {0, 0};
    p.data.position = position;
    p.data.pressPosition = position;
    p.data.dragging = false;
    Graphic* hit = RaycastTop(position);
    GameObject* hitObject = hit ? &hit->gameObject() : nullptr;
    Component* press = FindHandler(hitObject, &PointerHandler::HandlesPress);
    // A finger has no hover before it lands, so the enter event is sent here, ahead of
    // OnPointerDown.
    UpdateHover(p, press);

    // Focus follows the press: pressing anything else ends text editing.
    GameObject* focus = nullptr;
    for (GameObject* o = hitObject; o && !focus; o = o->Parent())
        for (const auto& c : o->components())
            if (dynamic_cast<FocusHandler*>(c.get()) && c->isActiveAndEnabled()) focus = o;
    // Done before OnPointerDown, so the old field has heard OnDeselect when the new control
    // reacts. A press on empty space clears the selection.
    if (focus != selected()) SetSelected(focus);

    p.press = press;
    p.eligibleForClick = press != nullptr;
    p.drag = FindHandler(hitObject, &PointerHandler::HandlesDrag);
    if (PointerHandler* h = AsHandler(p.press)) h->OnPointerDown(p.data);
}

void UISystem::PointerMove(int pointerId, Vector2 position) {
    Pointer* pp = FindPointer(pointerId);
    if (!pp || !pp->down) return;
    Pointer& p = *pp;
    p.data.delta = position - p.data.position;
    p.data.position = position;
    if (!p.data.dragging && p.drag) {
        // Measured from the press point and not the last move, so slow drags add up: with a
        // threshold of 10, moves to 6 and then 12 start the drag on the second.
        if (glm::length(position - p.data.pressPosition) >= dragThreshold) {
            p.data.dragging = true;
            if (auto* h = AsHandler(p.drag)) h->OnBeginDrag(p.data);
            // A drag taken by another control (a list under a button) cancels the click.
            if (p.press.get() != p.drag.get()) {
                if (auto* h = AsHandler(p.press)) h->OnPointerUp(p.data);
                // With the press cleared, PointerUp sends no second up and no click. A component
                // that handles both press and drag keeps its press.
                p.press.reset();
                p.eligibleForClick = false;
            }
        }
    }
    if (p.data.dragging)
        if (auto* h = AsHandler(p.drag)) h->OnDrag(p.data);
}

void UISystem::PointerUp(int pointerId, Vector2 position) {
    Pointer* pp = FindPointer(pointerId);
    if (!pp || !pp->down) return;
    // The release point counts as a last move, so a jump past the threshold can still start a drag
    // and cancel the click before the test below.
    PointerMove(pointerId, position);
    Pointer& p = *pp;
    p.down = false;
    if (auto* h = AsHandler(p.press)) {
        h->OnPointerUp(p.data);
        // A click needs the release over the same control it pressed.
        Graphic* hit = RaycastTop(position);
        Component* under =
            FindHandler(hit ? &hit->gameObject() : nullptr, &PointerHandler::HandlesPress);
        if (p.eligibleForClick && under == p.press.get())
            if (auto* h2 = AsHandler(p.press)) h2->OnPointerClick(p.data);
    }
    if (p.data.dragging)
        if (auto* h = AsHandler(p.drag)) h->OnEndDrag(p.data);
    p.data.dragging = false;
    p.press.reset();
    p.drag.reset();
    // Touches do not hover: leave the control once the finger lifts.
    UpdateHover(p, nullptr);
}

void UISystem::PointerCancel(int pointerId) {
    Pointer* pp = FindPointer(pointerId);
    if (!pp || !pp->down) return;
    Pointer& p = *pp;
    p.down = false;
    // The control still hears its up, and the end of a drag, so it is not left pressed, but no
    // click follows.
    if (auto* h = AsHandler(p.press)) h->OnPointerUp(p.data);
    if (p.data.dragging)
        if (auto* h = AsHandler(p.drag)) h->OnEndDrag(p.data);
    p.data.dragging = false;
    p.press.reset();
    p.drag.reset();
    UpdateHover(p, nullptr);
}

void UISystem::PointerHover(Vector2 position) {
    Pointer& p = GetPointer(-1);
    p.data.position = position;
    Graphic* hit = RaycastTop(position);
    UpdateHover(p, FindHandler(hit ? &hit->gameObject() : nullptr, &PointerHandler::HandlesPress));
}

void UISystem::Scroll(Vector2 position, Vector2 wheelDelta) {
    UpdateChangedLayout();
    Graphic* hit = RaycastTop(position);
    Component* target =
        FindHandler(hit ? &hit->gameObject() : nullptr, &PointerHandler::HandlesScroll);
    if (auto* h = dynamic_cast<PointerHandler*>(target)) {
        PointerEventData data;
        data.position = position;
        data.scrollDelta = wheelDelta;
        h->OnScroll(data);
    }
}

void UISystem::SetSelected(GameObject* object) {
    GameObject* old = selected();
    if (old == object) return;
    // Stored before the callbacks, so a handler that asks for selected() sees the new object.
    // Disabled handlers are told as well: a hidden field still has to hear OnDeselect.
    selected_ = object;
    // While a field has the focus, keys are typing, not taps or the back key.
    InputSystem::Get().SetTextFocus(object != nullptr);
    if (old)
        for (const auto& c : old->components())
            if (auto* f = dynamic_cast<FocusHandler*>(c.get())) f->OnDeselect();
    if (object)
        for (const auto& c : object->components())
            if (auto* f = dynamic_cast<FocusHandler*>(c.get())) f->OnSelect();
}

void UISystem::TypeText(std::string_view utf8) {
    if (GameObject* s = selected())
        for (const auto& c : s->components())
            if (auto* f = dynamic_cast<FocusHandler*>(c.get())) f->OnTextInput(utf8);
}

void UISystem::PressKey(UIKey key) {
    if (GameObject* s = selected())
        for (const auto& c : s->components())
            if (auto* f = dynamic_cast<FocusHandler*>(c.get())) f->OnKey(key);
}

void UISystem::BeginFrame() {
    // A focused field that was hidden or destroyed gives its focus up.
    if (GameObject* s = selected(); s && !s->activeInHierarchy()) SetSelected(nullptr);
    // A destroyed object already reads as null, so SetSelected(nullptr) would return early and
    // leave the text focus on. It is switched off here directly.
    if (!selected_) {
        selected_.reset();
        InputSystem::Get().SetTextFocus(false);
    }
    UpdateChangedLayout();
    ReadInput();
}

void UISystem::ReadInput() {
    bool anyTouch = false;
    for (int i = 0; i < Input::touchCount(); ++i) {
        const Touch& t = Input::GetTouch(i);
        anyTouch = true;
        switch (t.phase) {
            case TouchPhase::Began:
                PointerDown(t.fingerId, t.position);
                break;
            case TouchPhase::Moved:
                PointerMove(t.fingerId, t.position);
                break;
            case TouchPhase::Stationary:
                break;
            case TouchPhase::Ended:
                PointerUp(t.fingerId, t.position);
                break;
            case TouchPhase::Canceled:
                PointerCancel(t.fingerId);
                break;
        }
    }
    if (!anyTouch) {
        Vector2 m = Input::mousePosition();
        if (m != lastMouse_) {
            lastMouse_ = m;
            PointerHover(m);
        }
    }
    // Checked after the touches, which may have moved the focus this frame.
    if (!selected()) return;
    if (!Input::inputString().empty()) TypeText(Input::inputString());
    // Keys pressed while a field has the focus reach it alone (see InputSystem::SetTextFocus).
    const InputSystem& in = InputSystem::Get();
    const bool ctrl = in.GetAnyKey(KeyCode::LeftControl) || in.GetAnyKey(KeyCode::RightControl);
    struct Binding {
        KeyCode key;
        bool ctrl;
        UIKey ui;
    };
    // The control key has to match the row: with it held, V pastes and Backspace sends nothing,
    // and without it A is plain text. Up and Down jump to the ends of the text.
    static constexpr Binding kBindings[] = {
        {KeyCode::Backspace, false, UIKey::Backspace}, {KeyCode::Delete, false, UIKey::Delete},
        {KeyCode::LeftArrow, false, UIKey::Left},      {KeyCode::RightArrow, false, UIKey::Right},
        {KeyCode::UpArrow, false, UIKey::Home},        {KeyCode::DownArrow, false, UIKey::End},
        {KeyCode::Return, false, UIKey::Enter},        {KeyCode::Escape, false, UIKey::Escape},
        {KeyCode::A, true, UIKey::SelectAll},          {KeyCode::V, true, UIKey::Paste},
    };
    // The focus is tested again for each matching key, because one such as Enter or Escape may end
    // it before the later rows.
    for (const Binding& b : kBindings)
        if (b.ctrl == ctrl && in.GetTextKeyDown(b.key) && selected()) PressKey(b.ui);
}

}  // namespace kolvant
