// Canvas bookkeeping, layout passes, hit testing and pointer routing.
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_mask.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/input/screen.h"
#include "engine/render/screen_draw.h"

namespace kolvant {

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
    std::vector<Canvas*> out;
    for (const auto& c : canvases_)
        if (c && c->isActiveAndEnabled()) out.push_back(c.get());
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

namespace {

void FitPass(GameObject& o) {
    for (GameObject* c : o.Children())
        if (c->activeSelf()) FitPass(*c);
    if (ContentSizeFitter* f = o.GetComponent<ContentSizeFitter>()) f->Fit();
}

void ArrangePass(GameObject& o) {
    if (RectTransform* rt = RectTransform::Of(o)) rt->Sync();
    std::vector<LayoutGroup*> groups;
    o.GetComponents<LayoutGroup>(groups);
    for (LayoutGroup* g : groups) g->Arrange();
    for (GameObject* c : o.Children())
        if (c->activeSelf()) ArrangePass(*c);
}

void CollectFrom(GameObject& o, std::vector<Graphic*>& out) {
    if (!o.activeInHierarchy()) return;
    std::vector<Graphic*> gs;
    o.GetComponents<Graphic>(gs);
    for (Graphic* g : gs)
        if (g->isActiveAndEnabled()) out.push_back(g);
    for (GameObject* c : o.Children()) CollectFrom(*c, out);
}

}  // namespace

void UISystem::UpdateLayout() {
    for (Canvas* c : CanvasesInOrder()) {
        FitPass(c->gameObject());
        ArrangePass(c->gameObject());
        // Fitting again picks up rows whose sizes the groups just set.
        FitPass(c->gameObject());
        ArrangePass(c->gameObject());
    }
}

void UISystem::CollectGraphics(std::vector<Graphic*>& out) const {
    for (Canvas* c : CanvasesInOrder()) CollectFrom(c->gameObject(), out);
}

// The UI draws above the world and its effects.
constexpr int kUIPainterOrder = 100;

UISystem::UISystem() {
    // Made first, the input system runs before this one in every frame.
    InputSystem::Get().SetPointerOverUIHook([](Vector2 p) {
        UISystem* s = UISystem::Find();
        return s && s->IsPointerOverUI(p);
    });
    painterId_ = ScreenDraw::AddPainter(kUIPainterOrder, [this](ScreenDrawList& list) { Paint(list); });
}

UISystem::~UISystem() {
    ScreenDraw::RemovePainter(painterId_);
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
    UpdateLayout();
    for (Canvas* c : CanvasesInOrder()) {
        list.BeginCanvas(c->size());
        std::vector<Graphic*> graphics;
        CollectFrom(c->gameObject(), graphics);
        for (Graphic* g : graphics) {
            Rect clip;
            bool clipped = RectMask::ClipFor(g->gameObject(), clip, true);
            if (clipped) {
                if (clip.width <= 0 || clip.height <= 0) continue;
                list.PushClip({clip.x, clip.y, clip.width, clip.height});
            }
            g->Draw(list);
            if (clipped) list.PopClip();
        }
    }
}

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

bool UISystem::IsPointerOverUI(Vector2 screenPosition) { return RaycastTop(screenPosition) != nullptr; }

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
PointerHandler* AsHandler(const Ref<Component>& c) { return dynamic_cast<PointerHandler*>(c.get()); }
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
    if (p.hover.get() == now) return;
    if (PointerHandler* old = AsHandler(p.hover)) old->OnPointerExit(p.data);
    p.hover = now;
    if (PointerHandler* h = AsHandler(p.hover)) h->OnPointerEnter(p.data);
}

void UISystem::PointerDown(int pointerId, Vector2 position) {
    UpdateLayout();
    Pointer& p = GetPointer(pointerId);
    p.down = true;
    p.data.delta = {0, 0};
    p.data.position = position;
    p.data.pressPosition = position;
    p.data.dragging = false;
    Graphic* hit = RaycastTop(position);
    GameObject* hitObject = hit ? &hit->gameObject() : nullptr;
    Component* press = FindHandler(hitObject, &PointerHandler::HandlesPress);
    UpdateHover(p, press);

    // Focus follows the press: pressing anything else ends text editing.
    GameObject* focus = nullptr;
    for (GameObject* o = hitObject; o && !focus; o = o->Parent())
        for (const auto& c : o->components())
            if (dynamic_cast<FocusHandler*>(c.get()) && c->isActiveAndEnabled()) focus = o;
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
        if (glm::length(position - p.data.pressPosition) >= dragThreshold) {
            p.data.dragging = true;
            if (auto* h = AsHandler(p.drag)) h->OnBeginDrag(p.data);
            // A drag taken by another control (a list under a button) cancels the click.
            if (p.press.get() != p.drag.get()) {
                if (auto* h = AsHandler(p.press)) h->OnPointerUp(p.data);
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
    PointerMove(pointerId, position);
    Pointer& p = *pp;
    p.down = false;
    if (auto* h = AsHandler(p.press)) {
        h->OnPointerUp(p.data);
        // A click needs the release over the same control it pressed.
        Graphic* hit = RaycastTop(position);
        Component* under = FindHandler(hit ? &hit->gameObject() : nullptr, &PointerHandler::HandlesPress);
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
    UpdateLayout();
    Graphic* hit = RaycastTop(position);
    Component* target = FindHandler(hit ? &hit->gameObject() : nullptr, &PointerHandler::HandlesScroll);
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
    if (!selected_) {
        selected_.reset();
        InputSystem::Get().SetTextFocus(false);
    }
    UpdateLayout();
    ReadInput();
}

void UISystem::ReadInput() {
    bool anyTouch = false;
    for (int i = 0; i < Input::touchCount(); ++i) {
        const Touch& t = Input::GetTouch(i);
        anyTouch = true;
        switch (t.phase) {
            case TouchPhase::Began: PointerDown(t.fingerId, t.position); break;
            case TouchPhase::Moved: PointerMove(t.fingerId, t.position); break;
            case TouchPhase::Stationary: break;
            case TouchPhase::Ended: PointerUp(t.fingerId, t.position); break;
            case TouchPhase::Canceled: PointerCancel(t.fingerId); break;
        }
    }
    if (!anyTouch) {
        Vector2 m = Input::mousePosition();
        if (m != lastMouse_) {
            lastMouse_ = m;
            PointerHover(m);
        }
    }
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
    static constexpr Binding kBindings[] = {
        {KeyCode::Backspace, false, UIKey::Backspace}, {KeyCode::Delete, false, UIKey::Delete},
        {KeyCode::LeftArrow, false, UIKey::Left},      {KeyCode::RightArrow, false, UIKey::Right},
        {KeyCode::UpArrow, false, UIKey::Home},        {KeyCode::DownArrow, false, UIKey::End},
        {KeyCode::Return, false, UIKey::Enter},        {KeyCode::Escape, false, UIKey::Escape},
        {KeyCode::A, true, UIKey::SelectAll},          {KeyCode::V, true, UIKey::Paste},
    };
    for (const Binding& b : kBindings)
        if (b.ctrl == ctrl && in.GetTextKeyDown(b.key) && selected()) PressKey(b.ui);
}

}  // namespace kolvant
