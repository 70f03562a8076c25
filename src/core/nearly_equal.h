// Tolerant float comparison used wherever the renderer tests for zero.
#pragma once

namespace zendra::gl {

// True when |a - b| is within a relative tolerance of the larger
// magnitude. Against 0 that is an exact test.
bool nearly_equal(float a, float b);
bool nearly_equal(double a, double b);

}  // namespace zendra::gl
