// Renderers: the shared material / property-block / sorting part, and SpriteRenderer.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/shader.h"
#include "engine/render/sprite.h"

namespace kolvant {

/// Base of everything drawn in the world. A renderer uses its shared material until
/// `material()` is asked for, which gives it its own copy (as game code expects).
class Renderer : public Behaviour {
public:
    /// Draw order: by sortingLayer, then sortingOrder, then the order renderers were enabled.
    int sortingLayer = 0;
    int sortingOrder = 0;

    const MaterialPtr& sharedMaterial() const { return sharedMaterial_; }
    void SetSharedMaterial(MaterialPtr m);
    /// This renderer's own material, copied from the shared one on first use.
    Material& material();
    void SetMaterial(MaterialPtr m) {
        SetSharedMaterial(std::move(m));
        ownsMaterial_ = true;
    }

    void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
    void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
    /// Sets one value of the property block in place (what a per-frame tween wants: no copy).
    void SetBlockFloat(int id, float v) { block_.SetFloat(id, v); }
    bool HasPropertyBlock() const { return !block_.isEmpty(); }
    const MaterialPropertyBlock& propertyBlock() const { return block_; }

    /// Reads a property as drawn: the block's value over the material's.
    float GetFloat(int id) const;
    Color GetColor(int id) const;

    uint64_t enableSerial() const { return enableSerial_; }

protected:
    explicit Renderer(ShaderKind defaultKind);
    void MarkEnabled();

private:
    MaterialPtr sharedMaterial_;
    bool ownsMaterial_ = false;
    MaterialPropertyBlock block_;
    uint64_t enableSerial_ = 0;
};

enum class SpriteDrawMode { Simple, Sliced };

class SpriteRenderer : public Renderer {
public:
    SpriteRenderer() : Renderer(ShaderKind::Sprite) {}

    SpritePtr sprite;
    Color color = Color::White();
    /// Simple: the sprite's own size (1 × 1 unit for shapes) times the transform's scale.
    /// Sliced: `size` world units times the scale, corners kept (rounded shapes only).
    SpriteDrawMode drawMode = SpriteDrawMode::Simple;
    Vector2 size{1, 1};
    bool flipX = false;
    bool flipY = false;

    /// Size in world units before the transform's scale.
    Vector2 LocalSize() const;
    /// World-space axis-aligned bounds (centre, size), ignoring rotation's corners.
    Vector2 BoundsCenter() const;
    Vector2 BoundsSize() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace kolvant
