// Image drawing.
#include "engine/ui/image.h"

namespace kolvant {

ScreenQuad Image::Quad() const {
    CanvasPlacement p = Placement();
    ScreenQuad q;
    // From centre to lower-left corner, before rotation: centre (100, 50) and size (40, 20) give a
    // corner at (80, 40).
    q.rect = {p.center.x - p.size.x * 0.5f, p.center.y - p.size.y * 0.5f, p.size.x, p.size.y};
    q.rotation = p.rotation;
    q.color = DrawColor();
    q.cornerRadius = cornerRadius * p.scale;
    q.sprite = sprite;
    // Other types keep the quad's default fill fields.
    if (type == ImageType::Filled) {
        q.fillMethod = fillMethod;
        q.fillAmount = fillAmount_;
        q.fillOrigin = fillOrigin;
        q.fillClockwise = fillClockwise;
    }
    return q;
}

void Image::Draw(ScreenDrawList& list) const {
    // An empty fill records nothing, while FillMethod::None ignores the amount and draws.
    if (type == ImageType::Filled && fillMethod != FillMethod::None && fillAmount_ <= 0) return;
    ScreenQuad q = Quad();
    if (q.color.a <= 0) return;
    list.DrawQuad(q);
}

}  // namespace kolvant
