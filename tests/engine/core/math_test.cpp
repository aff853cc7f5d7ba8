// Turns from Euler angles: a turn about z alone takes a shorter path, which must give the very
// floats of the three-axis product (poses and seeded runs are compared bit for bit).
#include <gtest/gtest.h>

#include <cstring>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/math.h"

namespace kolvant {
namespace {

Quaternion ThreeAxisProduct(const Vector3& e) {
    glm::quat qx = glm::angleAxis(e.x * Mathf::Deg2Rad, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(e.y * Mathf::Deg2Rad, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(e.z * Mathf::Deg2Rad, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

TEST(EulerDegreesTest, EveryTurnMatchesTheThreeAxisProductBitForBit) {
    const Vector3 cases[] = {
        {0, 0, 0},      {0, 0, -0.0f},   {0, 0, 90},         {0, 0, -90},   {0, 0, 180},
        {0, 0, -180},   {0, 0, 359.99f}, {0, 0, 1e-30f},     {0, 0, -1e6f}, {0, 0, 37.25f},
        {-0.0f, 0, 45}, {0, -0.0f, -45}, {-0.0f, -0.0f, 10}, {30, 0, 45},   {0, 30, -45},
        {10, 20, 30},   {-90, 0, 0},     {0, 1e-30f, 5},
    };
    for (const Vector3& e : cases) {
        const Quaternion got = EulerDegrees(e);
        const Quaternion want = ThreeAxisProduct(e);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
            << "(" << e.x << ", " << e.y << ", " << e.z << "): got " << got.w << " " << got.x << " "
            << got.y << " " << got.z << ", want " << want.w << " " << want.x << " " << want.y << " "
            << want.z;
    }
}

}  // namespace
}  // namespace kolvant
