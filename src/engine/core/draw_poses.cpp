/*
 * Swaps the requested world positions into their transforms just before drawing and puts the saved
 * local ones back afterwards.
 */
#include "engine/core/draw_poses.h"

#include "engine/core/transform.h"

namespace kolvant {

DrawPoses& DrawPoses::Get() {
    Engine& engine = Engine::Current();
    if (auto* poses = engine.GetSystem<DrawPoses>()) return *poses;
    return engine.AddSystem<DrawPoses>();
}

void DrawPoses::Show(Transform& transform, const Vector3& worldPosition) {
    // A repeated call replaces the position, so the last one in a frame wins.
    for (Entry& e : entries_)
        if (e.transform.get() == &transform) {
            e.position = worldPosition;
            return;
        }
    entries_.push_back({&transform, worldPosition, {}});
}

void DrawPoses::BeginFrame() {
    // What a frame asked for is drawn with that frame only.
    entries_.clear();
}

void DrawPoses::BeginDraw(float /*fraction*/) {
    // Without this, a second BeginDraw in a row would save the shown position as heldLocal and
    // lose the real one.
    EndDraw();
    for (Entry& e : entries_)
        if (Transform* t = e.transform.get()) {
            e.heldLocal = t->localPosition();
            t->SetPosition(e.position);
        }
    shown_ = true;
}

void DrawPoses::EndDraw() {
    if (!shown_) return;
    for (size_t i = entries_.size(); i-- > 0;)
        if (Transform* t = entries_[i].transform.get()) t->SetLocalPosition(entries_[i].heldLocal);
    shown_ = false;
}

}  // namespace kolvant
