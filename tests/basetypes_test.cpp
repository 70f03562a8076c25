/*
 * Checks the vector, rotation and matrix types by plain arithmetic, with no GL context. Two
 * helpers carry a point or a direction through a matrix in the row-vector convention, so that a
 * product reads from left to right. Comparisons allow a tolerance where sines, square roots or
 * products may round; exact ones are kept for results expected without rounding, such as the zero
 * vector, the identity and a stored angle.
 */
#include "zendra/basetypes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zendra;

namespace {

constexpr float pi = 3.14159265358979f;

void expect_near(const vec3f& a, const vec3f& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Takes the point by value because operator*= overwrites it. The translation counts here, unlike
// in turn.
vec3f apply(const mat4f& m, vec3f p) {
    p *= m;
    return p;
}

// Turns a direction (w = 0) by the upper 3x3 of a row-vector matrix.
vec3f turn(const mat4f& m, const vec3f& d) {
    // Row i of the matrix is what axis i becomes, so the result is the sum of rows 0 to 2 weighted
    // by d; row 3, the translation, is left out.
    return vec3f(d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0],
                 d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1],
                 d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2]);
}

}  // namespace

TEST(Vec3f, CrossProductIsRightHandedAndInPlaceMatches) {
    expect_near(vec3f(1, 0, 0) * vec3f(0, 1, 0), vec3f(0, 0, 1));
    expect_near(vec3f(0, 1, 0) * vec3f(0, 0, 1), vec3f(1, 0, 0));
    vec3f a(1, 2, 3);
    // By hand the product is (6.5, -10, 4.5). An in-place version that stored the new x before
    // working out y would get -6 - 6.5 * 4 = -32 instead of -10.
    a *= vec3f(-2, 0.5f, 4);
    expect_near(a, vec3f(1, 2, 3) * vec3f(-2, 0.5f, 4));
}

TEST(Vec3f, NormalizeGivesUnitOrZero) {
    expect_near(vec3f(3, 0, 4).normalize(), vec3f(0.6f, 0, 0.8f));
    EXPECT_EQ(vec3f().normalize(), vec3f());
    // A NaN left in the result would fail this, since NaN is unequal even to itself.
    EXPECT_EQ(vec3f(NAN, 0, 0).normalize(), vec3f());
}

TEST(Vec3f, TransformsAsAPoint) {
    const mat4f m = mat4f::translation(vec3f(1, 2, 3));
    expect_near(apply(m, vec3f(1, 1, 1)), vec3f(2, 3, 4));
}

TEST(Mat4f, IdentityAndTranslationLayoutMatchOpenGL) {
    const mat4f t = mat4f::translation(vec3f(5, 6, 7));
    // OpenGL reads the flat array column by column, so elements 12 to 14 belong to its fourth
    // column, the translation.
    EXPECT_EQ(t.data()[12], 5.0f);
    EXPECT_EQ(t.data()[13], 6.0f);
    EXPECT_EQ(t.data()[14], 7.0f);
    EXPECT_EQ(mat4f(), mat4f(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
}

TEST(Mat4f, RotationTurnsCounterClockwiseAboutItsAxis) {
    // The quarter turns take X to Y, Y to Z and Z to X, so a wrong sign or a transposed matrix
    // shows as a negated result.
    struct row {
        rotation r;
        vec3f in, out;
    } rows[] = {
        {rotation(0, 0, 1, pi / 2), vec3f(1, 0, 0), vec3f(0, 1, 0)},
        {rotation(1, 0, 0, pi / 2), vec3f(0, 1, 0), vec3f(0, 0, 1)},
        {rotation(0, 1, 0, pi / 2), vec3f(0, 0, 1), vec3f(1, 0, 0)},
        {rotation(0, 2, 0, pi), vec3f(1, 0, 0), vec3f(-1, 0, 0)},  // axis normalised
        {rotation(0, 0, 0, 1), vec3f(1, 2, 3), vec3f(1, 2, 3)},    // no axis: identity
    };
    for (const row& c : rows) expect_near(apply(mat4f::rotation(c.r), c.in), c.out);
}

TEST(Mat4f, ProductAppliesTheLeftFactorFirst) {
    const mat4f t = mat4f::translation(vec3f(1, 0, 0));
    const mat4f r = mat4f::rotation(rotation(0, 0, 1, pi / 2));
    // Translate then rotate: (1,0,0) -> (2,0,0) -> (0,2,0).
    expect_near(apply(t * r, vec3f(1, 0, 0)), vec3f(0, 2, 0));
    // Rotate then translate: (1,0,0) -> (0,1,0) -> (1,1,0).
    expect_near(apply(r * t, vec3f(1, 0, 0)), vec3f(1, 1, 0));
}

TEST(Mat4f, InverseUndoesAnAffineMatrixAndSingularGivesIdentity) {
    const mat4f m = mat4f::scale(vec3f(2, 3, 0.5f)) *
                    mat4f::rotation(rotation(1, 1, 0, 0.7f)) *
                    mat4f::translation(vec3f(4, -5, 6));
    const mat4f p = m * m.inverse();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(p[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
    EXPECT_EQ(mat4f::scale(vec3f(1, 0, 1)).inverse(), mat4f());
}

TEST(Mat4f, TransformationSplitsScaleRotationTranslation) {
    struct row {
        vec3f s;
        rotation r;
        vec3f t;
    } rows[] = {
        {vec3f(1, 1, 1), rotation(0, 0, 1, 0), vec3f(0, 0, 0)},
        {vec3f(2, 3, 4), rotation(0, 1, 0, 0.5f), vec3f(1, 2, 3)},
        {vec3f(1, 1, 1), rotation(1, 0, 0, pi), vec3f(-1, 0, 5)},    // half turn
        {vec3f(0.5f, 0.5f, 0.5f), rotation(0.6f, 0, 0.8f, 2.5f), vec3f(0, 9, 0)},
        {vec3f(1, 1, 1), rotation(0, 0, 1, 1e-4f), vec3f(0, 0, 0)},  // tiny angle
    };
    for (const row& c : rows) {
        const mat4f m = mat4f::scale(c.s) * mat4f::rotation(c.r) * mat4f::translation(c.t);
        vec3f t, s;
        rotation r;
        // The outputs come translation first and scale last, the reverse of the product above.
        // Both are vec3f, so swapping them would still compile.
        m.transformation(t, r, s);
        expect_near(t, c.t);
        expect_near(s, c.s, 1e-4f);
        // Compare the rotations by what they do, not by their axis sign.
        const mat4f expected = mat4f::rotation(c.r), got = mat4f::rotation(r);
        // At a half turn an axis and its negative give the same matrix, and at angle 0 every axis
        // does.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[i][j], expected[i][j], 1e-4f);
    }
}

TEST(Rotation, FromTwoVectorsTurnsTheFirstIntoTheSecond) {
    // Opposite and aligned pairs have a zero cross product, so it yields no axis for them; the
    // opposite ones still need a half turn about some perpendicular.
    const vec3f pairs[][2] = {
        {vec3f(0, 1, 0), vec3f(1, 0, 0)}, {vec3f(0, 1, 0), vec3f(0, 0, -3)},
        {vec3f(1, 1, 1), vec3f(-1, 2, 0)}, {vec3f(0, 1, 0), vec3f(0, -1, 0)},  // opposite
        {vec3f(1, 0, 0), vec3f(-2, 0, 0)}, {vec3f(0, 0, 1), vec3f(0, 0, 5)},    // aligned
    };
    for (const auto& p : pairs) {
        const rotation r(p[0], p[1]);
        expect_near(turn(mat4f::rotation(r), p[0].normalize()), p[1].normalize(), 1e-5f);
    }
    const rotation y_to_x(vec3f(0, 1, 0), vec3f(1, 0, 0));
    EXPECT_NEAR(y_to_x.angle, pi / 2, 1e-6f);
    expect_near(y_to_x.axis(), vec3f(0, 0, -1));
    EXPECT_EQ(rotation(vec3f(0, 0, 1), vec3f(0, 0, 2)).angle, 0.0f);
}

TEST(Rotation, AxisSetterNormalisesAndKeepsTheAngle) {
    rotation r;
    EXPECT_EQ(r.angle, 0.0f);
    r.angle = 1.5f;
    r.axis(vec3f(0, 0, 2));
    expect_near(r.axis(), vec3f(0, 0, 1));
    EXPECT_EQ(r.angle, 1.5f);
}
