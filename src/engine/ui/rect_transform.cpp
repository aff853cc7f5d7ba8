// Rectangle maths of UI objects.
#include "engine/ui/rect_transform.h"

#include <glm/gtc/matrix_inverse.hpp>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout_group.h"

namespace kolvant {

// Turns anchors, pivot, size delta and anchored position into a rectangle and a transform
// position, and maps points between canvas and local space. Sizes are computed on demand by asking
// up the parents, ending at a canvas, which supplies its own size. The transform's position can
// also be changed from outside: WriteLocalIn records what it wrote in lastLocal_, and
// AdoptExternalMove takes a later difference over into the anchored position, so it has to run
// before anchors, pivot or offsets change.
Rect Rect::Intersect(const Rect& a, const Rect& b) {
    Vector2 mn = glm::max(a.min(), b.min());
    // Disjoint inputs give an empty rectangle, not a negative one: 0..10 and 20..30 become 20..20.
    Vector2 mx = glm::max(glm::min(a.max(), b.max()), mn);
    return MinMax(mn, mx);
}

glm::mat3 uimath::Trs(Vector2 t, float degrees, Vector2 s) {
    const float r = degrees * Mathf::Deg2Rad;
    const float c = std::cos(r), sn = std::sin(r);
    // Column-major: columns are the images of x, y and the translation.
    return glm::mat3(glm::vec3(c * s.x, sn * s.x, 0), glm::vec3(-sn * s.y, c * s.y, 0),
                     glm::vec3(t.x, t.y, 1));
}

RectTransform* RectTransform::Of(const GameObject& object) {
    return object.GetComponent<RectTransform>();
}

RectTransform& RectTransform::Ensure(GameObject& object) {
    if (RectTransform* r = Of(object)) return *r;
    return object.AddComponent<RectTransform>();
}

void RectTransform::SetAnchorMin(Vector2 v) {
    if (v == anchorMin_) return;
    // An outside move has to be read against the old anchors; after the change it would be off by
    // the shift of the reference point.
    AdoptExternalMove();
    anchorMin_ = v;
    WriteLocal();
    MarkLayoutDirty();
}
void RectTransform::SetAnchorMax(Vector2 v) {
    if (v == anchorMax_) return;
    AdoptExternalMove();
    anchorMax_ = v;
    WriteLocal();
    MarkLayoutDirty();
}
void RectTransform::SetPivot(Vector2 v) {
    if (v == pivot_) return;
    AdoptExternalMove();
    pivot_ = v;
    WriteLocal();
    MarkLayoutDirty();
}

void RectTransform::MarkLayoutDirty() const {
    Canvas* c = canvas();
    if (!c) return;
    // What this rectangle's size can change: its own subtree, and each parent whose group or
    // fitter reads its children's sizes.
    const RectTransform* root = this;
    for (GameObject* p = gameObject().Parent(); p && !root->ownCanvas(); p = p->Parent()) {
        RectTransform* pr = Of(*p);
        // The climb ends at the first parent without a group or fitter, so a changed list row
        // redoes the list but not what surrounds it.
        if (!pr || !(p->GetComponent<LayoutGroup>() || p->GetComponent<ContentSizeFitter>())) break;
        root = pr;
    }
    c->MarkLayoutDirty(const_cast<RectTransform&>(*root));
}

Canvas* RectTransform::canvas() const {
    for (const RectTransform* r = this; r; r = r->parentRect())
        if (Canvas* c = r->ownCanvas()) return c;
    // Objects without rectangles between here and the canvas.
    for (const GameObject* o = &gameObject(); o; o = o->Parent())
        if (Canvas* c = o->GetComponent<Canvas>()) return c;
    return nullptr;
}

void RectTransform::RefreshCache() const {
    const GameObject& self = gameObject();
    const GameObject* parent = self.Parent();
    // The links are looked up again only when the parent or either object's number of components
    // differs, which spares the component searches on each step up the tree.
    size_t own = self.components().size();
    size_t parentCount = parent ? parent->components().size() : 0;
    if (cacheValid_ && parent == cachedParent_ && own == cachedOwnComponents_ &&
        parentCount == cachedParentComponents_)
        return;
    cachedParent_ = parent;
    cachedOwnComponents_ = own;
    cachedParentComponents_ = parentCount;
    cachedCanvas_ = self.GetComponent<Canvas>();
    // A canvas is a root.
    cachedParentRect_ = cachedCanvas_ || !parent ? nullptr : Of(*parent);
    cacheValid_ = true;
}

RectTransform* RectTransform::parentRect() const {
    RefreshCache();
    return cachedParentRect_;
}

Canvas* RectTransform::ownCanvas() const {
    RefreshCache();
    return cachedCanvas_;
}

Rect RectTransform::parentRectValue() const {
    if (RectTransform* p = parentRect()) return p->rect();
    return {};
}

Vector2 RectTransform::anchorReference() const {
    return AnchorReferenceIn(parentRectValue());
}

// The point in the parent's space from which the anchored position counts. In a parent spanning
// -100..100, anchors 0.25 and 0.75 lie at -50 and 50; pivot 0 picks -50, pivot 0.5 picks 0.
Vector2 RectTransform::AnchorReferenceIn(const Rect& pr) const {
    Vector2 aMin = pr.min() + pr.size() * anchorMin_;
    Vector2 aMax = pr.min() + pr.size() * anchorMax_;
    return aMin + (aMax - aMin) * pivot_;
}

Rect RectTransform::rect() const {
    if (Canvas* c = ownCanvas()) {
        Vector2 s = c->size();
        return {-s.x * pivot_.x, -s.y * pivot_.y, s.x, s.y};
    }
    return RectIn(parentRectValue());
}

// The pivot is the local origin, and the size delta adds to the stretch between the anchors: in a
// parent 400 wide, anchors 0 and 1 with delta -20 give width 380, starting at -190 for a centre
// pivot.
Rect RectTransform::RectIn(const Rect& pr) const {
    Vector2 s = pr.size() * (anchorMax_ - anchorMin_) + sizeDelta_;
    return {-s.x * pivot_.x, -s.y * pivot_.y, s.x, s.y};
}

// Solves RectIn for the size delta: 150 between anchors 0 and 0.5 of a parent 400 wide needs 150 -
// 200 = -50. The local position doesn't depend on the delta, so it isn't rewritten.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    Rect pr = parentRectValue();
    const float delta = size - pr.size()[axis] * (anchorMax_[axis] - anchorMin_[axis]);
    if (delta == sizeDelta_[axis]) return;
    sizeDelta_[axis] = delta;
    MarkLayoutDirty();
}

void RectTransform::AdoptExternalMove() const {
    Vector3 local = transform().localPosition();
    if (local.x != lastLocal_.x || local.y != lastLocal_.y) {
        anchoredPosition_ = Vector2(local.x, local.y) - anchorReference();
        lastLocal_ = {local.x, local.y};
    }
}

void RectTransform::AdoptExternalMoveIn(const Rect& parentRect) const {
    Vector3 local = transform().localPosition();
    if (local.x != lastLocal_.x || local.y != lastLocal_.y) {
        anchoredPosition_ = Vector2(local.x, local.y) - AnchorReferenceIn(parentRect);
        lastLocal_ = {local.x, local.y};
    }
}

void RectTransform::WriteLocal() {
    if (ownCanvas()) return;
    WriteLocalIn(parentRectValue());
}

void RectTransform::WriteLocalIn(const Rect& parentRect) {
    Vector2 p = AnchorReferenceIn(parentRect) + anchoredPosition_;
    Vector3 local = transform().localPosition();
    transform().SetLocalPosition({p.x, p.y, local.z});
    // Without this record the next adoption would mistake our own write for an outside move.
    lastLocal_ = p;
}

Vector2 RectTransform::anchoredPosition() const {
    AdoptExternalMove();
    return anchoredPosition_;
}

// Replaces the position outright: an outside move is overwritten, not adopted, even when the value
// equals the stored one.
void RectTransform::SetAnchoredPosition(Vector2 v) {
    const bool moved = v != anchoredPosition_;
    anchoredPosition_ = v;
    WriteLocal();
    // A rectangle that only moves changes no size and takes its children along: only a group
    // that places it has anything to redo.
    if (moved)
        if (const GameObject* p = gameObject().Parent(); p && p->GetComponent<LayoutGroup>())
            MarkLayoutDirty();
}

// The lower-left corner measured from the lower-left anchor; offsetMax does the same for the upper
// right.
Vector2 RectTransform::offsetMin() const {
    return anchoredPosition() - sizeDelta_ * pivot_;
}
Vector2 RectTransform::offsetMax() const {
    return anchoredPosition() + sizeDelta_ * (Vector2(1, 1) - pivot_);
}

void RectTransform::SetOffsetMin(Vector2 v) {
    SetOffsets(v, true);
}
void RectTransform::SetOffsetMax(Vector2 v) {
    SetOffsets(v, false);
}

// Moves one corner and keeps the opposite one. With pivot 0.5, delta 100 and position 0 the lower
// offset is -50; setting it to -30 makes delta 80 and position 10, so the upper offset stays 10 +
// 40 = 50.
void RectTransform::SetOffsets(Vector2 v, bool min) {
    // Bars set an offset every frame: the parent's rectangle is read once, not once per step.
    const Rect pr = parentRectValue();
    AdoptExternalMoveIn(pr);
    const Vector2 offset = min ? v - (anchoredPosition_ - sizeDelta_ * pivot_)
                               : v - (anchoredPosition_ + sizeDelta_ * (Vector2(1, 1) - pivot_));
    if (offset != Vector2(0, 0)) MarkLayoutDirty();
    if (min)
        sizeDelta_ -= offset;
    else
        sizeDelta_ += offset;
    const Vector2 next =
        anchoredPosition_ + (min ? offset * (Vector2(1, 1) - pivot_) : offset * pivot_);
    const bool moved = next != anchoredPosition_;
    anchoredPosition_ = next;
    if (!ownCanvas()) WriteLocalIn(pr);
    if (moved)
        if (const GameObject* p = gameObject().Parent(); p && p->GetComponent<LayoutGroup>())
            MarkLayoutDirty();
}

// Adopting first keeps an outside move that the write would otherwise erase.
void RectTransform::Sync() {
    AdoptExternalMove();
    WriteLocal();
}

// Lets a walk from parents to children hand each rectangle down instead of recomputing it up the
// tree: the result serves as aboveRect for the children. It is used only if above really is the
// parent.
Rect RectTransform::SyncUnder(const RectTransform* above, const Rect& aboveRect) {
    if (Canvas* c = ownCanvas()) {
        // A canvas's own position is its own: only what a plain Sync does here.
        AdoptExternalMove();
        const Vector2 s = c->size();
        return {-s.x * pivot_.x, -s.y * pivot_.y, s.x, s.y};
    }
    const RectTransform* parent = parentRect();
    const Rect pr = parent && parent == above ? aboveRect : parentRectValue();
    AdoptExternalMoveIn(pr);
    WriteLocalIn(pr);
    return RectIn(pr);
}

// Chains the local matrices up to the canvas, whose shift by size times pivot puts the origin in
// its lower-left corner: on a 1920 × 1080 canvas with a centre pivot, local (0, 0) becomes (960,
// 540).
glm::mat3 RectTransform::LocalToCanvas() const {
    if (Canvas* c = ownCanvas()) {
        Vector2 s = c->size();
        return uimath::Trs(s * pivot_, 0, {1, 1});
    }
    const Transform& t = transform();
    Vector3 lp = t.localPosition();
    Vector3 ls = t.localScale();
    glm::mat3 local = uimath::Trs({lp.x, lp.y}, t.localEulerAngles().z, {ls.x, ls.y});
    if (RectTransform* p = parentRect()) return p->LocalToCanvas() * local;
    return local;
}

std::array<Vector2, 4> RectTransform::CanvasCorners() const {
    glm::mat3 m = LocalToCanvas();
    Rect r = rect();
    return {uimath::Apply(m, {r.x, r.y}), uimath::Apply(m, {r.x, r.y + r.height}),
            uimath::Apply(m, {r.x + r.width, r.y + r.height}),
            uimath::Apply(m, {r.x + r.width, r.y})};
}

Rect RectTransform::CanvasRect() const {
    auto c = CanvasCorners();
    Vector2 mn = c[0], mx = c[0];
    for (const Vector2& p : c) {
        mn = glm::min(mn, p);
        mx = glm::max(mx, p);
    }
    return Rect::MinMax(mn, mx);
}

bool RectTransform::CanvasToLocal(Vector2 canvasPoint, Vector2& local) const {
    glm::mat3 m = LocalToCanvas();
    float det = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    // A zero scale flattens the matrix, which then has no inverse; local is left untouched.
    if (std::fabs(det) < 1e-12f) return false;
    local = uimath::Apply(glm::inverse(m), canvasPoint);
    return true;
}

bool RectTransform::ScreenToLocal(Vector2 screenPoint, Vector2& local) const {
    Canvas* c = canvas();
    if (!c) return false;
    return CanvasToLocal(c->ScreenToCanvas(screenPoint), local);
}

// Testing in local space is exact for rotated rectangles, where CanvasRect would give their larger
// bounds. A flattened rectangle contains nothing.
bool RectTransform::ContainsCanvasPoint(Vector2 canvasPoint) const {
    Vector2 local;
    return CanvasToLocal(canvasPoint, local) && rect().Contains(local);
}

}  // namespace kolvant
