// How screenshots look to players with a colour-vision deficiency: the simulation matrices of
// Machado, Oliveira and Fernandes (2009) at full severity, applied in linear RGB, and a PNG
// writer for the simulated pictures.
#pragma once

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace kolvant::testing {

enum class Deficiency { Protanopia, Deuteranopia, Tritanopia };

inline constexpr std::array<Deficiency, 3> kDeficiencies{
    Deficiency::Protanopia, Deficiency::Deuteranopia, Deficiency::Tritanopia};

inline const char* DeficiencyName(Deficiency d) {
    switch (d) {
        case Deficiency::Protanopia:
            return "protanopia";
        case Deficiency::Deuteranopia:
            return "deuteranopia";
        case Deficiency::Tritanopia:
            return "tritanopia";
    }
    return "";
}

inline const std::array<float, 9>& DeficiencyMatrix(Deficiency d) {
    static const std::array<float, 9> protan{0.152286f,  1.052583f,  -0.204868f,
                                             0.114503f,  0.786281f,  0.099216f,
                                             -0.003882f, -0.048116f, 1.051998f};
    static const std::array<float, 9> deutan{0.367322f,  0.860646f, -0.227968f,
                                             0.280085f,  0.672501f, 0.047413f,
                                             -0.011820f, 0.042940f, 0.968881f};
    static const std::array<float, 9> tritan{1.255528f,  -0.076749f, -0.178779f,
                                             -0.078411f, 0.930809f,  0.147602f,
                                             0.004733f,  0.691367f,  0.303900f};
    return d == Deficiency::Protanopia ? protan : d == Deficiency::Deuteranopia ? deutan : tritan;
}

inline float SrgbToLinear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
inline float LinearToSrgb(float c) {
    c = c < 0 ? 0 : (c > 1 ? 1 : c);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}

/// One sRGB colour (0..1 per channel) as the deficiency sees it.
inline std::array<float, 3> SimulateColour(Deficiency d, std::array<float, 3> srgb) {
    const auto& m = DeficiencyMatrix(d);
    const float r = SrgbToLinear(srgb[0]), g = SrgbToLinear(srgb[1]), b = SrgbToLinear(srgb[2]);
    return {LinearToSrgb(m[0] * r + m[1] * g + m[2] * b),
            LinearToSrgb(m[3] * r + m[4] * g + m[5] * b),
            LinearToSrgb(m[6] * r + m[7] * g + m[8] * b)};
}

/// An RGBA8 picture as the deficiency sees it (alpha kept). Through a table of the 256 levels
/// per channel, so a whole screenshot takes no time.
inline std::vector<uint8_t> SimulateDeficiency(Deficiency d, const std::vector<uint8_t>& rgba) {
    std::array<float, 256> linear{};
    for (int i = 0; i < 256; ++i)
        linear[static_cast<size_t>(i)] = SrgbToLinear(static_cast<float>(i) / 255.0f);
    const auto& m = DeficiencyMatrix(d);
    std::vector<uint8_t> out(rgba.size());
    auto encode = [](float v) {
        return static_cast<uint8_t>(std::lround(LinearToSrgb(v) * 255.0f));
    };
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const float r = linear[rgba[i]], g = linear[rgba[i + 1]], b = linear[rgba[i + 2]];
        out[i] = encode(m[0] * r + m[1] * g + m[2] * b);
        out[i + 1] = encode(m[3] * r + m[4] * g + m[5] * b);
        out[i + 2] = encode(m[6] * r + m[7] * g + m[8] * b);
        out[i + 3] = rgba[i + 3];
    }
    return out;
}

/// Relative luminance of an sRGB pixel.
inline float Luminance(const uint8_t* p) {
    return 0.2126f * SrgbToLinear(p[0] / 255.0f) + 0.7152f * SrgbToLinear(p[1] / 255.0f) +
           0.0722f * SrgbToLinear(p[2] / 255.0f);
}

/// Writes an RGBA8 picture (top row first) as a PNG.
inline bool SavePng(const std::string& path, std::vector<uint8_t> rgba, int width, int height) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), width, height, 32, width * 4,
                                                        SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace kolvant::testing
