// CPU-side textures.
#include "engine/render/texture.h"

#include <atomic>

namespace kolvant {

namespace {
// Starts at 1 and is atomic, so textures built on different threads still get distinct ids.
std::atomic<uint64_t> nextTextureId{1};
// Clamping first keeps the cast in byte range; adding 0.5 rounds to nearest, so 0.5 gives 128.
uint8_t ToByte(float v) {
    return static_cast<uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f);
}
}  // namespace

// Sizes below 1 become 1, so the zero-filled buffer is never empty.
Texture2D::Texture2D(int width, int height, std::string name)
    : width_(width > 0 ? width : 1),
      height_(height > 0 ? height : 1),
      name_(std::move(name)),
      pixels_(static_cast<size_t>(width_) * height_ * 4, 0),
      id_(nextTextureId++) {}

// Writes outside the image are dropped without bumping the version.
void Texture2D::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
    ++version_;
}

Color Texture2D::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::Clear();
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    return Color::FromBytes(p[0], p[1], p[2], p[3]);
}

}  // namespace kolvant
