/*
 * Compares colours by squared distance with alpha included, so tiny rounding differences still
 * count as equal.
 */
#include "run/color_property.h"

namespace kolvant {

bool ColorsEqual(const Color& a, const Color& b) {
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    return dr * dr + dg * dg + db * db + da * da < 9.9999994e-11f;
}

}  // namespace kolvant
