#include "core/nearly_equal.h"

#include <gtest/gtest.h>

using zendra::gl::nearly_equal;

TEST(NearlyEqual, ZeroIsAnExactTest) {
    EXPECT_TRUE(nearly_equal(0.0f, 0.0f));
    EXPECT_FALSE(nearly_equal(1e-30f, 0.0f));
    EXPECT_FALSE(nearly_equal(0.0, -1e-300));
}

TEST(NearlyEqual, ToleratesRoundingAtScale) {
    EXPECT_TRUE(nearly_equal(1.0f, 1.0f + 1e-7f));
    EXPECT_TRUE(nearly_equal(1000.0, 1000.0 * (1 + 1e-16)));
    EXPECT_FALSE(nearly_equal(1.0f, 1.001f));
}
