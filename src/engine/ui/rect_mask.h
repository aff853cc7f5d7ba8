// Clips the drawing and the pointer hits of everything below it to its own rectangle.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/rect_transform.h"

namespace kolvant {

class RectMask final : public Component {
public:
    /// The clip rectangle in canvas units (the axis-aligned bounds of the rectangle).
    Rect ClipRect() const;

    /// The intersection of every enabled mask above `object` (not counting masks on the object
    /// itself unless `includeSelf`); false when nothing clips it.
    static bool ClipFor(const GameObject& object, Rect& clip, bool includeSelf = false);
};

}  // namespace kolvant
