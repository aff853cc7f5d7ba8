// The orthographic camera: what part of the world the screen shows.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace kolvant {

class Camera : public Component {
public:
    /// Half the height of the view, in world units.
    float orthographicSize = 12;
    /// What the view is cleared to; the game sets its own.
    Color backgroundColor = Color::Black();
    /// Screen (or render target) size in pixels; the app sets it on every resize.
    static void SetScreenSize(int width, int height);
    static int screenWidth();
    static int screenHeight();
    float aspect() const;

    /// The enabled camera tagged "MainCamera", else the first enabled camera, else null.
    static Camera* main();

    /// Pixels with the origin at the bottom-left corner (z: distance along the view).
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    /// Viewport: (0, 0) bottom-left to (1, 1) top-right.
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    /// Column-major world → clip-space matrix for the current screen size.
    void ViewProjection(float out[16]) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace kolvant
