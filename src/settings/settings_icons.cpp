/*
 * Draws the icons at run time from small yes-or-no tests on a unit square. Draw samples a shape
 * over a grid, turns the share of hits into alpha and wraps the texture as a sprite. The basic
 * tests (box, disc, ring, line) are joined into pictures, and a muted or off icon is its base
 * picture with a slash or cross added. The sprite lists are built on first use and shared
 * afterwards.
 */
#include "settings/settings_icons.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace kolvant {

namespace {

constexpr int kSize = 96;
// Sub-samples per side: 4 by 4 gives 16 tests for a pixel, so edges get 17 possible alpha levels.
constexpr int kSamples = 4;

// Inside tests in a unit square, y up.
using Shape = std::function<bool(float x, float y)>;

SpritePtr Draw(const std::string& name, const Shape& inside) {
    auto texture = std::make_shared<Texture2D>(kSize, kSize, name);
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px) {
            // Counts the sub-samples inside the shape; a pixel on an edge with 8 hits of 16 gets
            // alpha 0.5, which smooths the outline.
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    // The added 0.5 puts the sample in the middle of its sub-cell, so the samples
                    // lie evenly within the pixel.
                    const float x = (px + (sx + 0.5f) / kSamples) / kSize;
                    const float y = (py + (sy + 0.5f) / kSamples) / kSize;
                    hits += inside(x, y);
                }
            // White, so the image's colour tints it.
            texture->SetPixel(px, py,
                              Color{1, 1, 1, static_cast<float>(hits) / (kSamples * kSamples)});
        }
    texture->MarkChanged();
    return Sprite::FromTexture(texture, kSize);
}

bool Box(float x, float y, float x0, float y0, float x1, float y1) {
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

bool Disc(float x, float y, float cx, float cy, float r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// `w` is the full thickness, half on either side of the radius: r 0.2 with w 0.07 covers distances
// 0.165 to 0.235.
bool Ring(float x, float y, float cx, float cy, float r, float w) {
    const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    return std::fabs(d - r) <= w * 0.5f;
}

// A thick segment from (ax, ay) to (bx, by).
bool Line(float x, float y, float ax, float ay, float bx, float by, float w) {
    const float dx = bx - ax, dy = by - ay;
    // Projects the point onto the segment and clamps to its ends, which rounds them off. The two
    // ends must differ, or the division is by zero.
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    const float ex = x - (ax + t * dx), ey = y - (ay + t * dy);
    return ex * ex + ey * ey <= w * w * 0.25f;
}

bool Note(float x, float y) {
    return Disc(x, y, 0.3f, 0.25f, 0.13f) || Disc(x, y, 0.7f, 0.33f, 0.13f) ||
           Box(x, y, 0.37f, 0.25f, 0.45f, 0.82f) || Box(x, y, 0.77f, 0.33f, 0.85f, 0.9f) ||
           Line(x, y, 0.41f, 0.8f, 0.81f, 0.88f, 0.12f);
}

bool Speaker(float x, float y) {
    // The cone starts at 0.28, inside the body that ends at 0.3, so no gap shows; its half height
    // grows from 0.13 to 0.394 at x 0.52.
    const bool body = Box(x, y, 0.1f, 0.37f, 0.3f, 0.63f);
    // The cone widens from the body to the right.
    const bool cone = x >= 0.28f && x <= 0.52f && std::fabs(y - 0.5f) <= 0.13f + (x - 0.28f) * 1.1f;
    return body || cone;
}

bool Waves(float x, float y) {
    // Cuts two rings around the cone down to arcs that open to the right.
    return x > 0.58f &&
           (Ring(x, y, 0.45f, 0.5f, 0.2f, 0.07f) || Ring(x, y, 0.45f, 0.5f, 0.36f, 0.07f)) &&
           std::fabs(y - 0.5f) < (x - 0.45f) * 1.4f;
}

bool Slash(float x, float y) {
    return Line(x, y, 0.12f, 0.12f, 0.88f, 0.88f, 0.09f);
}

bool Cross(float x, float y) {
    return Line(x, y, 0.62f, 0.36f, 0.9f, 0.64f, 0.08f) ||
           Line(x, y, 0.62f, 0.64f, 0.9f, 0.36f, 0.08f);
}

bool Phone(float x, float y) {
    const bool outer = Box(x, y, 0.32f, 0.12f, 0.68f, 0.88f);
    const bool inner = Box(x, y, 0.39f, 0.24f, 0.61f, 0.8f);
    return (outer && !inner) || Disc(x, y, 0.5f, 0.18f, 0.035f);
}

bool Buzz(float x, float y) {
    return Line(x, y, 0.2f, 0.32f, 0.2f, 0.68f, 0.06f) ||
           Line(x, y, 0.08f, 0.4f, 0.08f, 0.6f, 0.06f) ||
           Line(x, y, 0.8f, 0.32f, 0.8f, 0.68f, 0.06f) ||
           Line(x, y, 0.92f, 0.4f, 0.92f, 0.6f, 0.06f);
}

}  // namespace

const std::vector<SpritePtr>& MusicIconSprites() {
    // Drawn once because an icon takes 96 * 96 * 16 = 147456 shape tests; later callers share the
    // same sprites.
    static const std::vector<SpritePtr> sprites = {
        Draw("MusicOn", Note),
        Draw("MusicOff", [](float x, float y) { return Note(x, y) || Slash(x, y); }),
    };
    return sprites;
}

const std::vector<SpritePtr>& SoundIconSprites() {
    static const std::vector<SpritePtr> sprites = {
        Draw("SoundOn", [](float x, float y) { return Speaker(x, y) || Waves(x, y); }),
        Draw("SoundOff", [](float x, float y) { return Speaker(x, y) || Cross(x, y); }),
    };
    return sprites;
}

const std::vector<SpritePtr>& VibrationIconSprites() {
    static const std::vector<SpritePtr> sprites = {
        Draw("VibrationOn", [](float x, float y) { return Phone(x, y) || Buzz(x, y); }),
        Draw("VibrationOff", [](float x, float y) { return Phone(x, y) || Slash(x, y); }),
    };
    return sprites;
}

}  // namespace kolvant
