#include "core/nearly_equal.h"

#include <cfloat>
#include <cmath>

namespace zendra::gl {

bool nearly_equal(float a, float b) {
    // Half of ten machine epsilons: enough for the rounding of a few float
    // operations, far below any difference a scene means.
    static const float tolerance = FLT_EPSILON * 10.0f * 0.5f;
    const float difference = std::fabs(a - b);
    if (difference == 0.0f) return true;
    // Relative to both sides, so a comparison against 0 (division by 0
    // gives infinity) and any NaN fail.
    return difference / std::fabs(a) <= tolerance && difference / std::fabs(b) <= tolerance;
}

}  // namespace zendra::gl
