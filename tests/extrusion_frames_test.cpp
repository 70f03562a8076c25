// Extrusion spine frames: the frame rules, orientation and scale, the side
// texture coordinates and short input, all without a context.
#include "geometry/extrusion_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace zendra;

namespace {

// Pi over two, in radians, the unit in which the rotations below take their angle.
constexpr float quarter_turn = 1.57079632679f;

// Compares each component with an absolute tolerance. EXPECT rather than ASSERT lets the loops go
// on after a mismatch, so one run shows every ring that is off.
void expect_near(const vec3f& actual, const vec3f& expected, float tol = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// A closed square: the last point repeats the first, so four sides of length 2 take five points.
// The perimeter is 8, so s grows by 2/8 = 0.25 a side.
const std::vector<vec2f> default_section = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
const std::vector<vec3f> default_spine = {{0, 0, 0}, {0, 1, 0}};

// Cross-section points (1, 0) and (0, 1) land on S + X and S + Z, so the
// placed points show each ring's frame.
const std::vector<vec2f> axis_probe = {{1, 0}, {0, 1}};

// Both lists run ring by ring with one entry per section point, so section point j on ring i sits
// at i * section.size() + j. With the two-point probe, 2 * i is therefore the X point of ring i
// and 2 * i + 1 its Z point.
struct placed {
    std::vector<vec3f> points;
    std::vector<vec2f> tex;
};

// Scale and orientation default to empty lists, which must act as a scale of 1 and no turn, so the
// placed points then show the bare spine frames.
placed extrude(const std::vector<vec2f>& section, const std::vector<vec3f>& spine,
               const std::vector<vec2f>& scale = {},
               const std::vector<rotation>& orientation = {}) {
    placed p;
    gl::build_extrusion_points(section, spine, scale, orientation, p.points, p.tex);
    return p;
}

TEST(ExtrusionPoints, DefaultExtrusionIsTheSectionAtEachSpineHeight) {
    const placed p = extrude(default_section, default_spine);
    ASSERT_EQ(p.points.size(), 10u);
    ASSERT_EQ(p.tex.size(), 10u);
    const float s[] = {0, 0.25f, 0.5f, 0.75f, 1};
    for (std::size_t i = 0; i < 2; ++i) {
        for (std::size_t j = 0; j < 5; ++j) {
            SCOPED_TRACE(testing::Message() << "ring " << i << " point " << j);
            const vec2f& c = default_section[j];
            // The section's second coordinate lands on z: the section lies in the XZ plane and the
            // spine supplies the height.
            expect_near(p.points[i * 5 + j], vec3f(c.x, default_spine[i].y, c.y));
            EXPECT_FLOAT_EQ(p.tex[i * 5 + j].x, s[j]);
            EXPECT_FLOAT_EQ(p.tex[i * 5 + j].y, static_cast<float>(i));
        }
    }
}

// --- frames ---

struct frame_case {
    const char* name;
    std::vector<vec3f> spine;
    // The expected return of straight_spine_frame. Coincident and single points count as straight
    // too, and get the default axes because they have no direction to turn towards.
    bool straight;
    vec3f x;  // expected on every ring
    vec3f z;
};

class SpineFrames : public testing::TestWithParam<frame_case> {};

TEST_P(SpineFrames, EveryRingHasTheExpectedFrame) {
    const frame_case& c = GetParam();
    vec3f X, Y, Z;
    EXPECT_EQ(gl::straight_spine_frame(c.spine, X, Y, Z), c.straight);
    const placed p = extrude(axis_probe, c.spine);
    for (std::size_t i = 0; i < c.spine.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "ring " << i);
        // Taking the spine point off leaves the axis itself, since an unscaled, unturned probe
        // point is S plus one unit axis.
        expect_near(p.points[2 * i] - c.spine[i], c.x);
        expect_near(p.points[2 * i + 1] - c.spine[i], c.z);
    }
}

// The last argument names the tests after their cases, so a case name must be unique and hold
// nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Extrusion, SpineFrames,
    testing::Values(
        frame_case{"default_spine", default_spine, true, {1, 0, 0}, {0, 0, 1}},
        // The turn from +Y to +X is about Z, which leaves Z in place.
        frame_case{"straight_along_x", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, true, {0, -1, 0},
                   {0, 0, 1}},
        frame_case{"coincident_points", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, true, {1, 0, 0},
                   {0, 0, 1}},
        frame_case{"single_point", {{4, 5, 6}}, true, {1, 0, 0}, {0, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the properties of the frame instead of fixed axes, because many X and Z pairs fit one
// direction. The list includes (0, -1, 0), exactly opposite to +Y, where the cross product with +Y
// vanishes and gives no axis to turn about.
TEST(SpineFrames, StraightSpineFrameIsOrthonormalWhateverItsDirection) {
    const vec3f directions[] = {{1, 0, 0}, {0, 0, 1}, {1, 2, 3}, {0, -1, 0}, {-1, -1, 0.5f}};
    for (const vec3f& d : directions) {
        SCOPED_TRACE(testing::Message() << d.x << " " << d.y << " " << d.z);
        // The second step is twice as long as the first, so uneven spacing along one line must
        // still count as straight.
        const std::vector<vec3f> spine = {{1, 1, 1}, vec3f(1, 1, 1) + d, vec3f(1, 1, 1) + d * 3};
        vec3f X, Y, Z;
        ASSERT_TRUE(gl::straight_spine_frame(spine, X, Y, Z));
        expect_near(Y, d.normalize());
        EXPECT_NEAR(Z.length(), 1.0f, 1e-5f);
        EXPECT_NEAR(Y.dot(Z), 0.0f, 1e-5f);
        // Here * between vectors is the cross product. X = Y x Z fixes the handedness, which unit
        // lengths and right angles alone would leave open.
        expect_near(X, (Y * Z).normalize());
    }
}

// A square in the XZ plane whose last point repeats the first. At point 1, (next - point) x
// (previous - point) = (0, 0, 1) x (-1, 0, 0) = (0, -1, 0), and the other corners give the same Z.
TEST(SpineFrames, ClosedSquareLoopSharesItsEndFrames) {
    const std::vector<vec3f> loop = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}};
    vec3f X, Y, Z;
    EXPECT_FALSE(gl::straight_spine_frame(loop, X, Y, Z));
    const placed p = extrude(axis_probe, loop);
    for (std::size_t i = 0; i < loop.size(); ++i) {
        SCOPED_TRACE(i);
        expect_near(p.points[2 * i + 1] - loop[i], vec3f(0, -1, 0));
    }
    // Both ends take their Y from the second and last-but-one points.
    expect_near(p.points[0] - loop[0], vec3f(-std::sqrt(0.5f), 0, -std::sqrt(0.5f)));
    // Entries 8 and 9 are the probe points of ring 4. They must match those of ring 0, or the tube
    // would show a seam where it closes.
    expect_near(p.points[0], p.points[8]);
    expect_near(p.points[1], p.points[9]);
}

TEST(SpineFrames, ZigZagKeepsOneZThroughItsTurns) {
    const std::vector<vec3f> zig_zag = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
    vec3f X, Y, Z;
    EXPECT_FALSE(gl::straight_spine_frame(zig_zag, X, Y, Z));
    // The frame call returns false yet still fills Z with a usable normal. Point 1 gives (1, -1,
    // 0) x (-1, -1, 0) = (0, 0, -2), hence -Z after normalizing.
    expect_near(Z, vec3f(0, 0, -1));
    // Where the spine turns the other way the raw normal flips...
    expect_near(gl::spine_z_axis(zig_zag, 2, vec3f()), vec3f(0, 0, 1));
    // ...and the sign rule turns it back on every ring.
    const placed p = extrude(axis_probe, zig_zag);
    for (std::size_t i = 0; i < zig_zag.size(); ++i) {
        SCOPED_TRACE(i);
        expect_near(p.points[2 * i + 1] - zig_zag[i], vec3f(0, 0, -1));
        const vec3f x = p.points[2 * i] - zig_zag[i];
        EXPECT_NEAR(x.length(), 1.0f, 1e-5f);
        // X stays in the plane of the spine, as it is perpendicular to a Z that points straight
        // out of that plane.
        EXPECT_NEAR(x.z, 0.0f, 1e-6f);
    }
    // Ring 0 has Y along (1, 1, 0), and crossing that with (0, 0, -1) gives (-1, 1, 0) before
    // normalizing. Ring 1 takes Y from its two neighbours, (2, 0, 0), which gives X = (0, 1, 0).
    expect_near(p.points[0] - zig_zag[0], vec3f(-std::sqrt(0.5f), std::sqrt(0.5f), 0));
    expect_near(p.points[2] - zig_zag[1], vec3f(0, 1, 0));
}

TEST(SpineFrames, RepeatedInteriorPointKeepsThePreviousFrame) {
    // Point 2 repeats point 1; taken on its own it would get Y = (0, 1, 0).
    const std::vector<vec3f> spine = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 2, 1}};
    // A direction this spine would not yield by itself, so getting it back proves that the
    // fallback was returned and nothing was computed.
    const vec3f marker(0.6f, 0.8f, 0);
    expect_near(gl::spine_y_axis(spine, 2, marker), marker);
    expect_near(gl::spine_z_axis(spine, 2, marker), marker);
    const placed p = extrude(axis_probe, spine);
    // Entries 4 and 5 belong to ring 2, entries 2 and 3 to ring 1. Equal points mean the repeated
    // spine point adds a ring of zero height with no twist.
    expect_near(p.points[4], p.points[2]);
    expect_near(p.points[5], p.points[3]);
}

// The sign is decided by the dot product of raw normal and fallback, and the normal is negated
// below zero but not at zero. For (0, 0.1, -1) the product is -1, so Z flips; for (1, 0, 0) it is
// 0, so Z stays. A fallback of length 2 still gives a unit result.
TEST(SpineFrames, ZAxisSignFollowsTheFallbackStrictly) {
    // The raw normal at point 1 is (0, 0, 1).
    const std::vector<vec3f> corner = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    const std::vector<vec3f> line = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    struct sign_case {
        const char* name;
        // A reference, so corner and line must be declared before the table and outlive it.
        const std::vector<vec3f>& spine;
        vec3f fallback;
        vec3f expected;
    } cases[] = {
        {"opposed_is_negated", corner, {0, 0.1f, -1}, {0, 0, -1}},
        {"agreeing_is_kept", corner, {0, 0, 2}, {0, 0, 1}},
        {"perpendicular_is_kept", corner, {1, 0, 0}, {0, 0, 1}},
        {"no_fallback_is_kept", corner, {0, 0, 0}, {0, 0, 1}},
        {"collinear_takes_fallback", line, {0.6f, 0, 0.8f}, {0.6f, 0, 0.8f}},
    };
    for (const sign_case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_near(gl::spine_z_axis(c.spine, 1, c.fallback), c.expected);
    }
}

// The end tangents come from a single segment: the last one is (1, 1, 2) - (1, 1, 0), normalized
// to (0, 0, 1).
TEST(SpineFrames, OpenEndRulesUseTheirNeighbours) {
    const std::vector<vec3f> spine = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 2}};
    const vec3f none;
    expect_near(gl::spine_y_axis(spine, 0, none), vec3f(1, 0, 0));
    expect_near(gl::spine_y_axis(spine, 3, none), vec3f(0, 0, 1));
    // The ends take the pair of their inner neighbour, the last in the
    // opposite order; the sign rule then keeps the sense of the ring before.
    const vec3f z1 = gl::spine_z_axis(spine, 1, none);
    // The two inner normals differ, z1 = (0, 0, 1) and z2 = (1, 0, 0), so an end that took its
    // normal from the wrong neighbour would show up.
    const vec3f z2 = gl::spine_z_axis(spine, 2, none);
    expect_near(gl::spine_z_axis(spine, 0, none), z1);
    expect_near(gl::spine_z_axis(spine, 3, none), -z2);
    expect_near(gl::spine_z_axis(spine, 3, z2), z2);
    // Two points give no Z at all.
    const vec3f marker(0, 0.6f, 0.8f);
    expect_near(gl::spine_z_axis(default_spine, 0, marker), marker);
    expect_near(gl::spine_z_axis(default_spine, 1, marker), marker);
}

// --- orientation and scale ---

TEST(ExtrusionPoints, OrientationAndScaleListsRepeatTheirLastValue) {
    const std::vector<vec3f> spine = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}};
    const rotation none(0, 1, 0, 0);
    const rotation turn(0, 1, 0, quarter_turn);  // takes +X to -Z
    struct list_case {
        const char* name;
        std::vector<vec2f> scale;
        std::vector<rotation> orientation;
        vec3f first_ring;  // where section point (1, 0) lands, less S
        vec3f later_rings;
    } cases[] = {
        {"neither", {}, {}, {1, 0, 0}, {1, 0, 0}},
        {"one_orientation_for_all", {}, {turn}, {0, 0, -1}, {0, 0, -1}},
        {"second_orientation_repeats", {}, {none, turn}, {1, 0, 0}, {0, 0, -1}},
        {"one_scale_for_all", {{2, 3}}, {}, {2, 0, 0}, {2, 0, 0}},
        {"second_scale_repeats", {{1, 1}, {5, 1}}, {}, {1, 0, 0}, {5, 0, 0}},
        // Scaling comes before the orientation: x is stretched, then turned.
        {"scale_then_turn", {{2, 1}}, {turn}, {0, 0, -2}, {0, 0, -2}},
    };
    for (const list_case& c : cases) {
        SCOPED_TRACE(c.name);
        const placed p = extrude({{1, 0}}, spine, c.scale, c.orientation);
        ASSERT_EQ(p.points.size(), 4u);
        // Order matters for scale_then_turn: (1, 0, 0) becomes (2, 0, 0) and then (0, 0, -2).
        // Turning first would give (0, 0, -1), which a scale of 2 in x and 1 in z leaves alone.
        expect_near(p.points[0] - spine[0], c.first_ring);
        for (std::size_t i = 1; i < 4; ++i) expect_near(p.points[i] - spine[i], c.later_rings);
    }
}

TEST(ExtrusionPoints, ScaleStretchesTheSectionPlane) {
    const placed p = extrude({{1, 1}}, {{0, 0, 0}, {0, 1, 0}}, {{2, 3}});
    // With one section point per ring, entry 1 is ring 1. The pair (2, 3) scales x and z, and the
    // height stays that of the spine.
    expect_near(p.points[1], vec3f(2, 1, 3));
}

// --- side texture coordinates ---

TEST(ExtrusionPoints, TextureCoordinatesFollowPolylineLengths) {
    // Each coordinate is the length covered so far over the total. Section sides of 1 and 3 give
    // 0, 1/4 and 1; spine steps of 1 and 2 give 0, 1/3 and 1. When the points coincide the total
    // is 0, and the coordinates must be 0, not the NaN of 0/0.
    struct tex_case {
        const char* name;
        std::vector<vec2f> section;
        std::vector<vec3f> spine;
        std::vector<float> s;  // per section point
        std::vector<float> t;  // per ring
    } cases[] = {
        {"proportional", {{0, 0}, {1, 0}, {1, 3}}, {{0, 0, 0}, {0, 1, 0}, {0, 3, 0}},
         {0, 0.25f, 1}, {0, 1.0f / 3, 1}},
        {"coincident_section", {{2, 2}, {2, 2}, {2, 2}}, default_spine, {0, 0, 0}, {0, 1}},
        {"coincident_spine", {{0, 0}, {1, 0}}, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {0, 1},
         {0, 0, 0}},
    };
    for (const tex_case& c : cases) {
        SCOPED_TRACE(c.name);
        const placed p = extrude(c.section, c.spine);
        const std::size_t n_c = c.section.size();
        ASSERT_EQ(p.tex.size(), n_c * c.spine.size());
        for (std::size_t i = 0; i < c.spine.size(); ++i) {
            for (std::size_t j = 0; j < n_c; ++j) {
                EXPECT_FLOAT_EQ(p.tex[i * n_c + j].x, c.s[j]);
                EXPECT_FLOAT_EQ(p.tex[i * n_c + j].y, c.t[i]);
            }
        }
    }
}

// --- input too short for the rules ---

TEST(ExtrusionPoints, ShortInputGivesWhatCanBePlaced) {
    struct short_case {
        const char* name;
        std::vector<vec2f> section;
        std::vector<vec3f> spine;
    } cases[] = {
        {"no_spine", default_section, {}},
        {"no_section", {}, default_spine},
        {"one_section_point", {{3, 4}}, default_spine},
        {"one_spine_point", default_section, {{0, 7, 0}}},
        {"nothing", {}, {}},
    };
    for (const short_case& c : cases) {
        SCOPED_TRACE(c.name);
        // One scale and one orientation are passed even where there is no ring to use them, so an
        // empty spine must not trip over lists that are longer than itself. Both leave the points
        // where they were.
        const placed p = extrude(c.section, c.spine, {{1, 1}}, {rotation()});
        // The product covers the empty cases too: no spine or no section means no points and no
        // texture coordinates.
        ASSERT_EQ(p.points.size(), c.section.size() * c.spine.size());
        ASSERT_EQ(p.tex.size(), p.points.size());
        // With the straight frame along +Y every point is (x, S.y, z).
        for (std::size_t i = 0; i < c.spine.size(); ++i)
            for (std::size_t j = 0; j < c.section.size(); ++j)
                expect_near(p.points[i * c.section.size() + j],
                            vec3f(c.section[j].x, c.spine[i].y, c.section[j].y));
    }
}

}  // namespace
