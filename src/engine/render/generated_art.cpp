// The generated backdrop.
#include "engine/render/generated_art.h"

#include <cmath>

namespace kolvant {

// The gradient is painted over the whole picture first and the stars are then blended over it, so
// a star can soften into whatever lies beneath. The random values come from the seed alone: the
// same arguments give the same picture.
TexturePtr GenerateStarField(int width, int height, Color bottom, Color top, uint32_t seed) {
    auto tex = std::make_shared<Texture2D>(width, height, "star field");
    tex->wrap = TextureWrap::Repeat;
    // Xorshift cannot leave zero once it is there, so a zero seed becomes 1.
    uint32_t s = seed ? seed : 1;
    auto next = [&] {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // Only the top 24 bits are used, which a float holds exactly, so the result stays in [0,
        // 1) and cannot round up to 1.
        return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
    };
    uint8_t* px = tex->data();
    for (int y = 0; y < height; ++y) {
        // A triangle wave over the height keeps the top and bottom rows equal: no seam.
        const float t =
            1.0f - std::fabs(2.0f * static_cast<float>(y) / static_cast<float>(height) - 1.0f);
        const Color c = Mathf::Lerp(bottom, top, t);
        for (int x = 0; x < width; ++x) {
            uint8_t* p = px + (static_cast<size_t>(y) * width + x) * 4;
            p[0] = static_cast<uint8_t>(c.r * 255);
            p[1] = static_cast<uint8_t>(c.g * 255);
            p[2] = static_cast<uint8_t>(c.b * 255);
            p[3] = 255;
        }
    }
    // One star for each 900 pixels: 300 by 300 gives 100, and a picture under 900 pixels gets
    // none.
    const int stars = width * height / 900;
    for (int i = 0; i < stars; ++i) {
        const int cx = static_cast<int>(next() * static_cast<float>(width));
        const int cy = static_cast<int>(next() * static_cast<float>(height));
        // The product of two draws leans towards zero, so bright stars are rare; the range is 0.35
        // to just under 1.
        const float bright = 0.35f + 0.65f * next() * next();
        const float radius = next() < 0.1f ? 1.6f : 0.8f;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                // Light falls off linearly to zero at radius + 0.6. A small star (0.8) ends at
                // 1.4, just short of its diagonal neighbours at 1.414; a large one ends at 2.2,
                // which the 5 by 5 block still holds.
                const float k = Mathf::Clamp01(1.0f - d / (radius + 0.6f)) * bright;
                if (k <= 0) continue;
                // A star near an edge continues on the opposite one, which keeps the repeat free
                // of seams. The size is added first because % keeps a negative sign: cx 0 and dx
                // -2 in a width of 64 give 62.
                const int x = (cx + dx + width) % width, y = (cy + dy + height) % height;
                uint8_t* p = px + (static_cast<size_t>(y) * width + x) * 4;
                for (int ch = 0; ch < 3; ++ch) {
                    const float v = static_cast<float>(p[ch]) / 255.0f;
                    const float tinted = ch == 2 ? 1.0f : 0.9f;  // a cool, slightly blue star
                    p[ch] = static_cast<uint8_t>(Mathf::Clamp01(v + (tinted - v) * k) * 255);
                }
            }
    }
    tex->MarkChanged();
    return tex;
}

}  // namespace kolvant
