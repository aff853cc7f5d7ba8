// Rectangular clipping.
#include "engine/ui/rect_mask.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"

namespace kolvant {

// Walks up the parents of an object and intersects the bounds of the enabled masks into one clip
// rectangle, left untouched when there is none.
Rect RectMask::ClipRect() const {
    RectTransform* rt = RectTransform::Of(gameObject());
    return rt ? rt->CanvasRect() : Rect{};
}

bool RectMask::ClipFor(const GameObject& object, Rect& clip, bool includeSelf) {
    bool any = false;
    for (const GameObject* o = includeSelf ? &object : object.Parent(); o; o = o->Parent()) {
        if (RectMask* m = o->GetComponent<RectMask>(); m && m->enabled()) {
            Rect r = m->ClipRect();
            clip = any ? Rect::Intersect(clip, r) : r;
            any = true;
        }
        // Checked after the mask, so a mask on the canvas object itself still counts.
        if (o->GetComponent<Canvas>()) break;
    }
    return any;
}

}  // namespace kolvant
