/*
 * Checks a float comparison that allows a few units of rounding error relative to the size of the
 * values, through a table run in both argument orders.
 */
#include "core/nearly_equal.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

using zendra::gl::nearly_equal;

struct comparison {
    const char* what;
    float a;
    float b;
    bool expected;
};

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();

// At 1 the tolerance lies between four and six FLT_EPSILON. It shrinks with the values, so 1e-30
// does not equal zero. Infinities are unequal even to themselves, unlike with ==.
const comparison comparisons[] = {
    {"equal values", 3.5f, 3.5f, true},
    {"both zero", 0.0f, 0.0f, true},
    {"zero and negative zero", 0.0f, -0.0f, true},
    {"tiny against zero", 1e-30f, 0.0f, false},
    {"zero against tiny", 0.0f, -1e-38f, false},
    {"one ulp at one", 1.0f, std::nextafter(1.0f, 2.0f), true},
    {"four ulps at one", 1.0f, 1.0f + 4.0f * FLT_EPSILON, true},
    {"six ulps at one", 1.0f, 1.0f + 6.0f * FLT_EPSILON, false},
    {"rounding at scale", 1000.0f, std::nextafter(1000.0f, 2000.0f), true},
    {"a visible difference", 1.0f, 1.001f, false},
    {"opposite signs", 1.0f, -1.0f, false},
    {"equal infinities", infinity, infinity, false},
    {"infinity and finite", infinity, 1.0f, false},
    {"NaN with itself", not_a_number, not_a_number, false},
    {"NaN and zero", not_a_number, 0.0f, false},
};

TEST(NearlyEqual, TableOfComparisons) {
    for (const comparison& c : comparisons) {
        EXPECT_EQ(nearly_equal(c.a, c.b), c.expected) << c.what;
        // Swapping shows that the tolerance does not depend on which value comes first.
        EXPECT_EQ(nearly_equal(c.b, c.a), c.expected) << c.what << " (swapped)";
    }
}

}  // namespace
