// Tolerant float comparison used wherever the renderer compares computed
// values, and as its test for zero.
#pragma once

namespace zendra::gl {

// True when a and b are equal, or when their difference is within a few
// units of rounding error relative to each of them. Against 0 only an
// exact 0 passes, so nearly_equal(x, 0) is an exact zero test; NaNs and
// two equal infinities compare unequal.
bool nearly_equal(float a, float b);

}  // namespace zendra::gl
