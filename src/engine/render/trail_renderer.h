// A ribbon left behind a moving object: points older than `time` seconds (game time) fade
// out and are dropped.
#pragma once

#include <vector>

#include "engine/render/sprite_renderer.h"

namespace kolvant {

class TrailRenderer : public Renderer {
public:
    TrailRenderer() : Renderer(ShaderKind::Trail) {}

    float time = 0.5f;
    bool emitting = true;
    float startWidth = 0.5f;
    float endWidth = 0;
    float widthMultiplier = 1;
    Color startColor = Color::White();
    Color endColor = Color::White().WithAlpha(0);
    /// A new point is added once the object moved this far.
    float minVertexDistance = 0.05f;

    /// Removes every point (after a teleport, so no streak joins the two places).
    void Clear() {
        points_.clear();
        hasHead_ = false;
    }
    struct Point {
        Vector3 position;
        double time;
    };
    const std::vector<Point>& points() const { return points_; }
    int positionCount() const { return static_cast<int>(points_.size()); }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    std::vector<Point> points_;
    bool hasHead_ = false;
};

}  // namespace kolvant
