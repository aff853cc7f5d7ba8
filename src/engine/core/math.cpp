/*
 * Converts colours to and from hex text, and rotations to and from Euler angles in degrees.
 * Parsing writes its result after the whole string has passed, so a failed call leaves the output
 * untouched. The two rotation functions depend on one shared axis order, and angles read back are
 * wrapped into a single turn.
 */
#include "engine/core/math.h"

#include <cstdio>
#include <cstring>

#include <glm/gtx/euler_angles.hpp>

namespace kolvant {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

float Wrap360(float deg) {
    // fmod keeps the sign of its input, so -90 stays -90 and becomes 270 below.
    float w = std::fmod(deg, 360.0f);
    if (w < 0) w += 360.0f;
    // A tiny negative such as -1e-9 rounds to exactly 360 after the addition, which would break
    // the half-open range.
    if (w >= 360.0f) w -= 360.0f;
    return w;
}
}  // namespace

bool Color::TryParseHtml(const char* text, Color& out) {
    if (!text) return false;
    if (*text == '#') ++text;
    size_t n = std::strlen(text);
    if (n != 6 && n != 8) return false;
    uint8_t bytes[4] = {0, 0, 0, 255};
    // Six digits fill three bytes and leave alpha at 255: "FF8000" gives 255, 128, 0, 255.
    for (size_t i = 0; i < n / 2; ++i) {
        int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    out = FromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}

void Color::ToHtml(char out[8]) const {
    auto byte = [](float v) {
        return static_cast<unsigned>(std::lround(Mathf::Clamp01(v) * 255.0f));
    };
    // Seven characters and the terminator fill the buffer exactly; clamping holds each channel to
    // two digits.
    std::snprintf(out, 8, "#%02X%02X%02X", byte(r), byte(g), byte(b));
}

Quaternion EulerDegrees(const Vector3& e) {
    // Turns about z alone (every 2D spin) skip two axes' trigonometry; the zeros come out
    // positive, as the full product gives them.
    if (e.x == 0 && e.y == 0 && !std::signbit(e.x) && !std::signbit(e.y)) {
        glm::quat q = glm::angleAxis(e.z * Mathf::Deg2Rad, glm::vec3(0, 0, 1));
        q.x = 0.0f;
        q.y = 0.0f;
        q.z += 0.0f;  // a turn of -0 gives +0 there too
        return q;
    }
    glm::quat qx = glm::angleAxis(e.x * Mathf::Deg2Rad, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(e.y * Mathf::Deg2Rad, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(e.z * Mathf::Deg2Rad, glm::vec3(0, 0, 1));
    // The rightmost factor acts first. This order has to match the YXZ extraction in
    // ToEulerDegrees.
    return qy * qx * qz;
}

Vector3 ToEulerDegrees(const Quaternion& q) {
    float y = 0, x = 0, z = 0;
    glm::extractEulerAngleYXZ(glm::mat4_cast(q), y, x, z);
    return {Wrap360(x * Mathf::Rad2Deg), Wrap360(y * Mathf::Rad2Deg), Wrap360(z * Mathf::Rad2Deg)};
}

}  // namespace kolvant
