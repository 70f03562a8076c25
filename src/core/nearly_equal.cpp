#include "core/nearly_equal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zendra::gl {

namespace {

template <class T>
bool nearly_equal_impl(T a, T b) {
    // A few units of rounding error at the larger of the two magnitudes;
    // with one side 0 this is exact, as the callers' zero tests expect.
    static const T tolerance = std::numeric_limits<T>::epsilon() * T(4);
    if (a == b) return true;
    const T scale = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) <= tolerance * scale;
}

}  // namespace

bool nearly_equal(float a, float b) { return nearly_equal_impl(a, b); }
bool nearly_equal(double a, double b) { return nearly_equal_impl(a, b); }

}  // namespace zendra::gl
