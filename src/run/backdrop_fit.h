// Keeps the star field over the whole view at any window size, and on a window wider than the
// play column draws the star field again over both sides of it, with a faint line along each
// edge: the rows end at the column's walls, while the night still fills the window.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/shader.h"

namespace kolvant {

class Camera;
class SpriteRenderer;

class BackdropFit : public Behaviour {
public:
    /// The view to cover; the main camera when not set.
    Ref<Camera> view;
    /// The backdrop: a unit square under the camera, its material's "_MainTex" scrolled by
    /// the parallax. This object's own renderer when not set.
    Ref<SpriteRenderer> backdrop;
    /// Left and right of the column: unit squares under the camera, drawn in front of the play.
    Ref<SpriteRenderer> leftCurtain;
    Ref<SpriteRenderer> rightCurtain;
    /// Thin lines along the column's left and right edges.
    Ref<SpriteRenderer> leftEdge;
    Ref<SpriteRenderer> rightEdge;
    /// World units one copy of the star texture spans at the material's own scale.
    Vector2 tileSize{16, 26};
    /// Added to the view's width and height, so a shaking camera shows no border.
    float margin = 2.0f;
    float edgeWidth = 0.08f;

    /// Sizes and tiles everything for the view as it is now.
    void Fit();

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    void Cover(SpriteRenderer& part, float left, float right, float halfHeight, Vector4 st);

    MaterialPropertyBlock block_;  // kept, so fitting every frame allocates nothing
};

}  // namespace kolvant
