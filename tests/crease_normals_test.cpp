// Corner normals by crease angle, as plain arithmetic: sharp and smooth
// edges, winding, weighting by corner angle, the order of faces, large
// fans, and bad input that must give zero or flat normals, never a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "zendra/crease_normals.h"

namespace zendra {
namespace {

constexpr float pi = 3.14159265f;
constexpr float tolerance = 1e-5f;

void expect_near(const vec3f& actual, const vec3f& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Two unit squares folded along the Z axis edge (points 0 and 1): one in
// the XZ plane facing +Y, one in the YZ plane facing +X, so they meet at
// 90 degrees. Entries 0-3 are the first face, 5-8 the second.
const std::vector<vec3f> fold_points = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0},
                                        {0, 1, 0}, {0, 1, 1}};
const std::vector<std::int32_t> fold_index = {0, 1, 2, 3, -1, 0, 4, 5, 1, -1};

TEST(crease_normals, edges_are_sharp_beyond_the_crease_angle_and_smooth_within_it) {
    const vec3f up(0, 1, 0), side(1, 0, 0);
    const vec3f between = vec3f(1, 1, 0).normalize();
    struct fold_case {
        const char* name;
        float crease;
        bool ccw;
        vec3f first_face_on_fold, first_face_away, second_face_on_fold;
    };
    const fold_case cases[] = {
        {"no crease angle: flat", 0.0f, true, up, up, side},
        {"below the fold's angle: sharp", 1.5f, true, up, up, side},
        {"above it: smooth along the fold only", 1.6f, true, between, up, between},
        {"clockwise faces face the other way", 1.6f, false, -between, -up, -between},
    };
    for (const fold_case& c : cases) {
        const std::vector<vec3f> n = crease_normals(fold_points, fold_index, c.crease, c.ccw);
        ASSERT_EQ(n.size(), fold_index.size()) << c.name;
        expect_near(n[0], c.first_face_on_fold, c.name);   // point 0, first face
        expect_near(n[1], c.first_face_on_fold, c.name);   // point 1, first face
        expect_near(n[2], c.first_face_away, c.name);      // point 2 lies on one face only
        expect_near(n[5], c.second_face_on_fold, c.name);  // point 0, second face
        expect_near(n[4], vec3f(), c.name);                // the -1 entries
        expect_near(n[9], vec3f(), c.name);
    }
}

TEST(crease_normals, coplanar_faces_are_smooth_for_any_crease_angle) {
    // A square cut into two triangles along its diagonal, slightly
    // tilted so that float noise enters the normals.
    const std::vector<vec3f> points = {{0, 0, 0}, {1, 0, 0.001f}, {1, 1, 0.002f}, {0, 1, 0.001f}};
    const std::vector<std::int32_t> index = {0, 1, 2, -1, 0, 2, 3, -1};
    const std::vector<vec3f> n = crease_normals(points, index, 1e-9f, true);
    for (std::size_t i : {0u, 1u, 2u, 4u, 5u, 6u}) expect_near(n[i], n[0], "same plane");
    EXPECT_GT(n[0].z, 0.99f);
}

TEST(crease_normals, a_fan_of_thin_faces_weighs_what_one_face_of_its_opening_weighs) {
    // At the origin: one quadrant face in the XY plane (90 degrees there),
    // and a fan of ten thin triangles whose openings add up to 90 degrees,
    // all in a plane tilted 40 degrees about the X axis. Weighted by corner
    // angle both sides count alike: the origin's normal is their bisector.
    const float tilt = 40.0f * pi / 180.0f;
    const vec3f tilted(0.0f, -std::sin(tilt), std::cos(tilt));
    std::vector<vec3f> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<std::int32_t> index = {0, 1, 2, 3, -1};
    // The fan spans from -X round to -Y in the tilted plane (y < 0).
    const int blades = 10;
    auto in_plane = [&](float angle) {
        // Axis (-1, 0, 0) and (0, -cos, -sin) span the tilted plane.
        const float c = std::cos(angle), s = std::sin(angle);
        return vec3f(-c, -s * std::cos(tilt), -s * std::sin(tilt));
    };
    for (int k = 0; k <= blades; ++k) points.push_back(in_plane(0.5f * pi * k / blades));
    for (int k = 0; k < blades; ++k)
        index.insert(index.end(), {0, 4 + k, 4 + k + 1, -1});
    const std::vector<vec3f> n = crease_normals(points, index, 1.0f, true);
    const vec3f bisector = (vec3f(0, 0, 1) + tilted).normalize();
    expect_near(n[0], bisector, "the quad's corner at the origin");
    expect_near(n[5], bisector, "the first blade's corner at the origin");
}

TEST(crease_normals, the_order_of_the_faces_does_not_change_the_normals) {
    // A pyramid's four sides and base, listed in two orders.
    const std::vector<vec3f> points = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {0, 1, 0}};
    const std::vector<std::vector<std::int32_t>> faces = {
        {0, 1, 2, 3}, {0, 3, 4}, {3, 2, 4}, {2, 1, 4}, {1, 0, 4}};
    auto index_of = [&](const std::vector<std::size_t>& order) {
        std::vector<std::int32_t> index;
        for (std::size_t f : order) {
            index.insert(index.end(), faces[f].begin(), faces[f].end());
            index.push_back(-1);
        }
        return index;
    };
    const std::vector<std::size_t> forward = {0, 1, 2, 3, 4}, backward = {4, 3, 2, 1, 0};
    const auto a = crease_normals(points, index_of(forward), 1.2f, true);
    const auto b = crease_normals(points, index_of(backward), 1.2f, true);
    // The apex (point 4) of face f is at the same corner in both lists.
    auto apex_normal = [&](const std::vector<vec3f>& n, const std::vector<std::size_t>& order,
                           std::size_t face) {
        std::size_t at = 0;
        for (std::size_t f : order) {
            if (f == face) {
                for (std::size_t k = 0; k < faces[f].size(); ++k)
                    if (faces[f][k] == 4) return n[at + k];
            }
            at += faces[f].size() + 1;
        }
        return vec3f();
    };
    for (std::size_t face = 1; face < faces.size(); ++face)
        expect_near(apex_normal(a, forward, face), apex_normal(b, backward, face), "apex");
    // Opposite sides meet at 90 degrees: past 1.2 radians the apex of
    // each side leans its own way, beyond 90 degrees it points up.
    EXPECT_LT(apex_normal(a, forward, 1).y, 0.99f);
    const auto wide = crease_normals(points, index_of(forward), 1.6f, true);
    for (std::size_t face = 1; face < faces.size(); ++face)
        expect_near(apex_normal(wide, forward, face), vec3f(0, 1, 0), "apex is smooth");
}

TEST(crease_normals, large_fans_are_grouped_or_judged_by_their_mean) {
    // A cone apex shared by many faces: more distinct normals than the
    // pairwise path takes, fewer and more than the grouped path takes.
    for (int segments : {48, 400}) {
        std::vector<vec3f> points = {{0, 1, 0}};
        std::vector<std::int32_t> index;
        for (int k = 0; k < segments; ++k) {
            const float a = 2.0f * pi * k / segments;
            points.emplace_back(std::cos(a), 0.0f, -std::sin(a));
        }
        for (int k = 0; k < segments; ++k)
            index.insert(index.end(), {0, 1 + k, 1 + (k + 1) % segments, -1});
        const auto smooth = crease_normals(points, index, pi, true);
        const auto sharp = crease_normals(points, index, 0.1f, true);
        for (int k = 0; k < segments; ++k) {
            const vec3f s = smooth[static_cast<std::size_t>(4 * k)];
            EXPECT_NEAR(s.y, 1.0f, tolerance) << segments << " smooth apex";
            const vec3f f = sharp[static_cast<std::size_t>(4 * k)];
            EXPECT_NEAR(f.y, std::sqrt(0.5f), 0.01f) << segments << " faceted apex";
        }
    }
}

TEST(crease_normals, bad_input_gives_zero_or_flat_normals) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct bad_case {
        const char* name;
        std::vector<vec3f> points;
        std::vector<std::int32_t> index;
        float crease;
        std::vector<vec3f> expected;
    };
    const vec3f z(0, 0, 1), none;
    const std::vector<vec3f> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const bad_case cases[] = {
        {"nothing", {}, {}, 1.0f, {}},
        {"no points", {}, {0, 1, 2, -1}, 1.0f, {none, none, none, none}},
        {"indices out of range are no vertices", square, {0, 7, 1, -5, 2, -1}, 1.0f,
         {z, none, z, none, z, none}},
        {"two vertices are no face", square, {0, 1, -1, -1}, 1.0f, {none, none, none, none}},
        {"collinear points have no normal", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2}, 1.0f,
         {none, none, none}},
        {"points not finite", {{0, 0, 0}, {nan, 0, 0}, {0, inf, 0}}, {0, 1, 2}, 1.0f,
         {none, none, none}},
        {"NaN crease angle: flat", square, {0, 1, 2, 3}, nan, {z, z, z, z}},
        {"negative crease angle: flat", square, {0, 1, 2, 3}, -2.0f, {z, z, z, z}},
        {"leading -1", square, {-1, 0, 1, 2, 3}, 1.0f, {none, z, z, z, z}},
    };
    for (const bad_case& c : cases) {
        const std::vector<vec3f> n = crease_normals(c.points, c.index, c.crease, true);
        ASSERT_EQ(n.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < n.size(); ++i) expect_near(n[i], c.expected[i], c.name);
    }
    // A degenerate face next to a good one leaves the good one's normal
    // alone, whatever the crease angle.
    const std::vector<vec3f> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    const auto n = crease_normals(points, {0, 1, 2, -1, 0, 1, 3, -1}, pi, true);
    expect_near(n[0], z, "beside a degenerate face");
    expect_near(n[4], none, "the degenerate face");
}

}  // namespace
}  // namespace zendra
