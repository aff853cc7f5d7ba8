// Images made by our own code (no art files): RGBA8 pixels kept on the CPU and uploaded by the
// GL back end when first drawn or after a change.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace kolvant {

enum class TextureWrap { Clamp, Repeat };

class Texture2D {
public:
    Texture2D(int width, int height, std::string name = {});

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const { return name_; }
    /// Row 0 is the bottom row, as GL samples it.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    void SetPixel(int x, int y, const Color& c);
    Color GetPixel(int x, int y) const;
    /// Bumped on every change so the back end re-uploads.
    uint64_t version() const { return version_; }
    void MarkChanged() { ++version_; }
    uint8_t* data() { return pixels_.data(); }

    TextureWrap wrap = TextureWrap::Clamp;
    bool filterLinear = true;
    /// Process-unique id the back end keys its GL textures by.
    uint64_t id() const { return id_; }

private:
    int width_, height_;
    std::string name_;
    std::vector<uint8_t> pixels_;
    uint64_t version_ = 1;
    uint64_t id_;
};

using TexturePtr = std::shared_ptr<Texture2D>;

}  // namespace kolvant
