/*
 * Paints round avatar faces and rank medals pixel by pixel, without image files. A shape is a
 * signed distance in pixels, which Cover turns into a soft edge and Over blends onto the layers
 * before it, so later shapes hide earlier ones. Draw runs a painter over a new texture and wraps
 * it in a sprite. The two public functions do this on their first call, then return the same list.
 */
#include "social/avatar_art.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/math.h"
#include "engine/render/texture.h"
#include "run/palette.h"

namespace kolvant {

namespace {

// Only the face outline scales with its size; eyes, mouth, cheeks and the medal's parts have fixed
// pixel measures, so a new size means retuning those too.
constexpr int kAvatarSize = 160;
constexpr int kMedalSize = 128;

// Bright, distinct fills for the dark backdrop.
constexpr Color kAvatarColors[14] = {
    Palette::skyBlue,
    Palette::orange,
    Palette::bluishGreen,
    Palette::reddishPurple,
    Palette::yellow,
    Palette::vermillion,
    Color::FromBytes(0x8E, 0x7D, 0xF0),
    Color::FromBytes(0x4F, 0xD1, 0xE8),
    Color::FromBytes(0xA8, 0xD8, 0x4E),
    Color::FromBytes(0xFF, 0x8F, 0xA3),
    Color::FromBytes(0xC9, 0xA2, 0x6B),
    Color::FromBytes(0x6F, 0x9B, 0xFF),
    Color::FromBytes(0xE0, 0xE6, 0xF0),
    Color::FromBytes(0xFF, 0xC8, 0x57),
};
constexpr Color kInk = Palette::backdropTop;

// Coverage of a shape edge one pixel wide, from a signed distance (negative inside).
float Cover(float distance) {
    // A pixel centre on the edge gives 0.5, half a pixel inside gives 1 and half a pixel outside
    // gives 0.
    return Mathf::Clamp01(0.5f - distance);
}

Color Over(const Color& under, const Color& over, float alpha) {
    // Alpha never drops below what lies underneath, so ink painted on the face cannot cut a hole
    // in it.
    return Color(Mathf::Lerp(under.r, over.r, alpha), Mathf::Lerp(under.g, over.g, alpha),
                 Mathf::Lerp(under.b, over.b, alpha), std::max(under.a, alpha * over.a));
}

float Circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

// hw and hh are half sizes. Outside, the distance runs to the nearest side or corner; inside, the
// less negative of dx and dy counts: with halves 13 and 4, the centre gives -4.
float Box(float x, float y, float cx, float cy, float hw, float hh) {
    const float dx = std::abs(x - cx) - hw, dy = std::abs(y - cy) - hh;
    return std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f)) + std::min(std::max(dx, dy), 0.0f);
}

// A band along a circle's lower (or upper) arc: smiles and frowns.
float Arc(float x, float y, float cx, float cy, float r, float width, bool lower) {
    const bool side = lower ? y < cy : y > cy;
    // width is half the band's thickness, as it extends to both sides of the radius.
    const float ring = std::abs(std::hypot(x - cx, y - cy) - r) - width;
    if (side) return ring;
    // Round caps at the ends of the half circle.
    const float capL = Circle(x, y, cx - r, cy, width), capR = Circle(x, y, cx + r, cy, width);
    return std::min(capL, capR);
}

// index must lie in 0 to 13, as it picks the fill unchecked.
Color AvatarPixel(int index, float x, float y) {
    const float c = kAvatarSize * 0.5f;
    const Color fill = kAvatarColors[index];
    Color out = Color::Clear();
    // Face with a slightly darker rim.
    const float face = Circle(x, y, c, c, c - 2);
    out = Over(out, Mathf::Lerp(fill, kInk, 0.25f), Cover(face));
    // Adding 7 to the distance shrinks the circle from radius 78 to 71, so the rim stays visible.
    out = Over(out, fill, Cover(face + 7));

    // Eyes: round, wide, sleepy lines or winks by index.
    const float ex = 30, ey = c + 14;
    const int eyes = index % 4;
    for (int side = -1; side <= 1; side += 2) {
        const float cx = c + side * ex;
        float d;
        if (eyes == 0) {
            d = Circle(x, y, cx, ey, 10);
        } else if (eyes == 1) {
            const float white = Circle(x, y, cx, ey, 16);
            out = Over(out, Color::White(), Cover(white));
            d = Circle(x, y, cx + 3, ey - 2, 8);
        } else if (eyes == 2) {
            d = Box(x, y, cx, ey, 13, 4);
        } else {
            d = side < 0 ? Circle(x, y, cx, ey, 10) : Arc(x, y, cx, ey - 4, 11, 3.5f, false);
        }
        out = Over(out, kInk, Cover(d));
    }

    // Mouth: smile, open, flat, grin, small o; cheeks on every other face.
    const int mouth = (index / 2 + index) % 5;
    const float my = c - 30;
    float d;
    // Mouths and eyes cycle differently, so faces mix them: index 5 gets mouth 7 % 5 = 2, flat,
    // with eyes 5 % 4 = 1, wide.
    switch (mouth) {
        case 0:
            d = Arc(x, y, c, my + 12, 26, 4.5f, true);
            break;
        case 1:
            d = Circle(x, y, c, my, 14);
            break;
        case 2:
            d = Box(x, y, c, my, 24, 4.5f);
            break;
        case 3:
            // The larger of two distances keeps only their overlap: the part of the disc below my
            // + 8, a grin with a flat top.
            d = std::max(Circle(x, y, c, my + 8, 28), y - (my + 8));
            break;
        default:
            d = std::abs(Circle(x, y, c, my, 9)) - 3.5f;
            break;
    }
    out = Over(out, kInk, Cover(d));
    if (index % 2 == 1) {
        const Color blush = Mathf::Lerp(fill, Color::FromBytes(0xFF, 0x6F, 0x91), 0.55f);
        for (int side = -1; side <= 1; side += 2)
            out = Over(out, blush, 0.8f * Cover(Circle(x, y, c + side * 50, c - 14, 11)));
    }
    return out;
}

// rank runs from 0, first place, to 2. The ribbons are painted first so the disc covers their
// lower ends.
Color MedalPixel(int rank, float x, float y) {
    static constexpr Color metals[3] = {Color::FromBytes(0xF5, 0xC5, 0x18),
                                        Color::FromBytes(0xC9, 0xD1, 0xDC),
                                        Color::FromBytes(0xD6, 0x8A, 0x4B)};
    const Color metal = metals[rank];
    const float c = kMedalSize * 0.5f;
    Color out = Color::Clear();
    // Ribbon tails above the disc (rows count up from the bottom).
    for (int side = -1; side <= 1; side += 2) {
        const float rx = c + side * 20, d = Box(x, y, rx, kMedalSize - 26.0f, 11, 26);
        out = Over(out, side < 0 ? Palette::skyBlue : Palette::vermillion, Cover(d));
    }
    const float cy = c - 10;
    const float disc = Circle(x, y, c, cy, 50);
    out = Over(out, Mathf::Lerp(metal, kInk, 0.3f), Cover(disc));
    out = Over(out, metal, Cover(disc + 6));
    out = Over(out, Mathf::Lerp(metal, Color::White(), 0.45f), Cover(std::abs(disc + 16) - 2));
    // Pips: one for first, two for second, three for third.
    const int pips = rank + 1;
    for (int i = 0; i < pips; ++i) {
        // Centres the row on the disc: three pips sit at -22, 0 and 22 pixels, two at -11 and 11.
        const float px = c + (static_cast<float>(i) - (pips - 1) * 0.5f) * 22;
        out = Over(out, kInk, Cover(Circle(x, y, px, cy, 8)));
    }
    return out;
}

// paint is given pixel centres, hence the added 0.5, which keeps shapes placed about the middle
// symmetric.
template <class Paint>
SpritePtr Draw(int size, const std::string& name, Paint paint) {
    auto texture = std::make_shared<Texture2D>(size, size, name);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            texture->SetPixel(x, y,
                              paint(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
    texture->MarkChanged();
    return Sprite::FromTexture(texture, static_cast<float>(size));
}

}  // namespace

const std::vector<SpritePtr>& GenerateAvatars() {
    // The count of 14 must match kAvatarColors, and the list order ties each index to its face.
    static const std::vector<SpritePtr> avatars = [] {
        std::vector<SpritePtr> list;
        for (int i = 0; i < 14; ++i)
            list.push_back(Draw(kAvatarSize, "Avatar" + std::to_string(i),
                                [i](float x, float y) { return AvatarPixel(i, x, y); }));
        return list;
    }();
    return avatars;
}

const std::vector<SpritePtr>& GenerateRankIcons() {
    static const std::vector<SpritePtr> icons = [] {
        std::vector<SpritePtr> list;
        for (int i = 0; i < 3; ++i)
            list.push_back(Draw(kMedalSize, "Rank" + std::to_string(i + 1),
                                [i](float x, float y) { return MedalPixel(i, x, y); }));
        return list;
    }();
    return icons;
}

}  // namespace kolvant
