// Glyph outlines as closed polygons: the straight segments and the
// quadratic and cubic Bezier curves of a font's outline, flattened into
// points no farther than `tolerance` from the curve. Pure arithmetic.
#pragma once

#include <vector>

#include "zendra/basetypes.h"

namespace zendra::text {

using contour = std::vector<vec2f>;

// The flatness of glyph outlines, in em units: a 1-metre em is off the
// true curve by 2.5 mm at most.
constexpr float outline_tolerance = 1.0f / 400.0f;
// No curve is split into more pieces than this, however large.
constexpr int max_curve_segments = 32;

class outline_builder {
public:
    explicit outline_builder(float tolerance = outline_tolerance) : tolerance_(tolerance) {}

    void move_to(vec2f p);
    void line_to(vec2f p);
    void conic_to(vec2f control, vec2f p);
    void cubic_to(vec2f control1, vec2f control2, vec2f p);

    // The closed contours so far (the last point is not repeated), those
    // with fewer than three points left out.
    std::vector<contour> finish();

private:
    void close_current();
    float tolerance_;
    std::vector<contour> done_;
    contour current_;
};

// The segments a curve needs for its second differences (the largest
// |p0 - 2 p1 + p2| over its control polygon, scaled for its degree).
int curve_segments(float second_difference, float tolerance);

}  // namespace zendra::text
