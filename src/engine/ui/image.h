// A drawn rectangle: a generated shape or a texture in a colour, whole or partly filled.
#pragma once

#include "engine/render/screen_draw.h"
#include "engine/render/sprite.h"
#include "engine/ui/graphic.h"

namespace kolvant {

enum class ImageType { Simple, Filled };

class Image final : public Graphic {
public:
    /// Null draws a plain (or rounded) rectangle.
    SpritePtr sprite;
    /// Corner radius in canvas units for a plain rectangle.
    float cornerRadius = 0;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    FillOrigin fillOrigin = FillOrigin::Left;
    bool fillClockwise = true;

    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount) { fillAmount_ = Mathf::Clamp01(amount); }
    /// The quad this image records (canvas units).
    ScreenQuad Quad() const;

    void Draw(ScreenDrawList& list) const override;

private:
    float fillAmount_ = 1.0f;
};

}  // namespace kolvant
