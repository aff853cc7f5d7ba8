// What a sprite renderer or a UI image draws: a shape generated in the shader (resolution
// independent, so nothing is stored) or a generated texture.
#pragma once

#include <memory>

#include "engine/render/texture.h"

namespace kolvant {

enum class SpriteShape {
    Square,         // a flat rectangle
    RoundedSquare,  // corner radius in `cornerRadius` (world units or canvas pixels)
    Circle,         // an ellipse filling the rect
    SoftGlow,       // a radial glow fading to nothing at the edge
    Ring,           // a circle outline; `ringWidth` is the band's share of the radius
    WaveStrip,      // a strip whose top edge is a travelling wave (lava and the like)
    Texture,        // the texture in `texture`
};

struct Sprite {
    SpriteShape shape = SpriteShape::Square;
    TexturePtr texture;  // only for SpriteShape::Texture
    float cornerRadius = 0.1f;
    float ringWidth = 0.2f;
    float waveAmplitude = 0.15f;  // share of the strip's height
    float waveFrequency = 2.0f;   // waves across the strip
    float waveSpeed = 1.0f;       // waves per second
    /// Pixels per world unit of a texture sprite at scale 1 (shapes are 1 × 1 unit).
    float pixelsPerUnit = 100.0f;

    static std::shared_ptr<Sprite> Shape(SpriteShape shape, float cornerRadius = 0.1f) {
        auto s = std::make_shared<Sprite>();
        s->shape = shape;
        s->cornerRadius = cornerRadius;
        return s;
    }
    static std::shared_ptr<Sprite> FromTexture(TexturePtr texture, float pixelsPerUnit = 100.0f) {
        auto s = std::make_shared<Sprite>();
        s->shape = SpriteShape::Texture;
        s->texture = std::move(texture);
        s->pixelsPerUnit = pixelsPerUnit;
        return s;
    }
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace kolvant
