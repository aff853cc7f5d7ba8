// Colour, groups and hit testing shared by every drawn UI element.
#include "engine/ui/graphic.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_mask.h"

namespace kolvant {

void Graphic::Awake() {
    RectTransform::Ensure(gameObject());
}

RectTransform& Graphic::rectTransform() const {
    return RectTransform::Ensure(gameObject());
}

// Nested groups multiply: two at alpha 0.5 give 0.25, and no group gives 1.
float Graphic::GroupAlpha() const {
    float a = 1.0f;
    groups_.ForEach(gameObject(), [&](const CanvasGroup& g) { a *= g.alpha; });
    return a;
}

Color Graphic::DrawColor() const {
    Color c = color * stateTint;
    c.a *= GroupAlpha();
    return c;
}

// One group with blocksRaycasts off is enough for false; groups beyond one that ignores its
// parents are not asked.
bool Graphic::GroupsBlockRaycasts() const {
    bool blocks = true;
    groups_.ForEach(gameObject(),
                    [&](const CanvasGroup& g) { blocks = blocks && g.blocksRaycasts; });
    return blocks;
}

Graphic::CanvasPlacement Graphic::Placement() const {
    const RectTransform& rt = rectTransform();
    glm::mat3 m = rt.LocalToCanvas();
    Rect r = rt.rect();
    CanvasPlacement p;
    p.center = uimath::Apply(m, r.center());
    // The matrix columns are the transformed x and y axes: their lengths are the scales, and the x
    // axis's angle is the rotation. An x column of (0, 2) means scale 2 turned by 90 degrees.
    float sx = glm::length(glm::vec2(m[0][0], m[0][1]));
    float sy = glm::length(glm::vec2(m[1][0], m[1][1]));
    p.size = {r.width * sx, r.height * sy};
    p.rotation = std::atan2(m[0][1], m[0][0]) * Mathf::Rad2Deg;
    p.scale = sy;
    return p;
}

bool Graphic::Raycast(Vector2 canvasPoint) const {
    if (!rectTransform().ContainsCanvasPoint(canvasPoint)) return false;
    Rect clip;
    // The clip rectangle is read only when ClipFor() reports one; without it, the graphic's own
    // rectangle decides.
    if (RectMask::ClipFor(gameObject(), clip, true) && !clip.Contains(canvasPoint)) return false;
    return true;
}

}  // namespace kolvant
