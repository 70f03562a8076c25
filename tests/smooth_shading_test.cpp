// Smooth shading by crease angle as a user sees it: curved surfaces of
// face sets, extrusions and elevation grids shade evenly where the crease
// angle covers their edges and show their facets where it does not; sharp
// edges stay sharp; extrusions light their caps and sides alike for both
// windings. Drawn through the walk on the real viewer, one sample a pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "geometry/extrusion_sides.h"
#include "support/world_render.h"
#include "walk/smooth_geometry.h"
#include "zendra/geometry_mask.h"

namespace zendra {
namespace {

using test::world_render;

// Eight points round the Y axis, as a cross-section or a ring.
std::string octagon(float y, bool with_y) {
    std::string s;
    for (int k = 0; k < 8; ++k) {
        const float a = 2.0f * 3.14159265f * static_cast<float>(k) / 8.0f + 0.3927f;
        s += std::to_string(std::cos(a)) + " " + (with_y ? std::to_string(y) + " " : "") +
             std::to_string(-std::sin(a)) + ", ";
    }
    return s;
}

std::string prism_face_set(float crease) {
    std::string index;
    for (int k = 0; k < 8; ++k) {
        const int next = (k + 1) % 8;
        index += std::to_string(k) + " " + std::to_string(next) + " " + std::to_string(8 + next) +
                 " " + std::to_string(8 + k) + " -1 ";
    }
    return "IndexedFaceSet { creaseAngle " + std::to_string(crease) + " coord Coordinate { point [ " +
           octagon(-1, true) + octagon(1, true) + " ] } coordIndex [ " + index + " ] }";
}

std::string prism_extrusion(float crease) {
    return "Extrusion { creaseAngle " + std::to_string(crease) + " beginCap FALSE endCap FALSE " +
           "spine [ 0 -1 0, 0 1 0 ] crossSection [ " + octagon(0, false) +
           octagon(0, false).substr(0, octagon(0, false).find(',')) + " ] }";
}

// A half cylinder along Z as heights over X, seen from above.
std::string ridge_grid(float crease) {
    std::string heights;
    const int columns = 9;
    for (int row = 0; row < 3; ++row)
        for (int j = 0; j < columns; ++j) {
            const float x = -1.0f + 2.0f * static_cast<float>(j) / (columns - 1);
            heights += std::to_string(std::sqrt(std::max(0.0f, 1.0f - x * x))) + " ";
        }
    return "Transform { translation -1 0 -1 children Shape { appearance Appearance { material "
           "Material { } } geometry ElevationGrid { creaseAngle " +
           std::to_string(crease) + " xDimension 9 zDimension 3 xSpacing 0.25 height [ " +
           heights + " ] } } }";
}

std::string lit(const std::string& geometry) {
    return "Shape { appearance Appearance { material Material { } } geometry " + geometry + " }";
}

const char* front_view = "Viewpoint { position 0 0 6 }\n";
const char* top_view = "Viewpoint { position 0 5 0 orientation 1 0 0 -1.5708 }\n";

// The largest change of brightness between neighbouring pixels of a row,
// inside the object (the background is black).
int largest_step(const std::vector<int>& row) {
    int step = 0;
    for (std::size_t x = 1; x < row.size(); ++x)
        if (row[x] > 0 && row[x - 1] > 0) step = std::max(step, std::abs(row[x] - row[x - 1]));
    return step;
}

struct curved_case {
    const char* name;
    std::string (*world)(float crease);
};

const curved_case curved_cases[] = {
    {"face set", [](float c) { return front_view + lit(prism_face_set(c)); }},
    {"extrusion", [](float c) { return front_view + lit(prism_extrusion(c)); }},
    {"elevation grid", [](float c) { return top_view + ridge_grid(c); }},
};

// Neighbouring facets of these shapes meet at 14 to 45 degrees. Smooth,
// they change by at most 15 levels from pixel to pixel; faceted, their
// edges jump by 60 levels or more.
constexpr float smoothing_crease = 1.0f;
constexpr float facet_crease = 0.2f;
constexpr int even_shading_step = 20;
constexpr int facet_edge_step = 40;

TEST(smooth_shading, curved_surfaces_are_even_within_the_crease_angle_and_faceted_beyond) {
    for (const curved_case& c : curved_cases) {
        for (float crease : {0.0f, facet_crease, smoothing_crease}) {
            world_render w(96, 96);
            ASSERT_TRUE(w.show(c.world(crease))) << c.name;
            const std::vector<int> row = w.red_row(48);
            const int lit_pixels = int(std::count_if(row.begin(), row.end(), [](int r) { return r > 0; }));
            EXPECT_GT(lit_pixels, 30) << c.name << " " << crease << ": the shape is in view";
            if (crease == smoothing_crease)
                EXPECT_LE(largest_step(row), even_shading_step) << c.name << " smooth";
            else
                EXPECT_GE(largest_step(row), facet_edge_step) << c.name << " faceted at " << crease;
        }
    }
}

TEST(smooth_shading, edges_sharper_than_the_crease_angle_look_as_without_one) {
    // A cube's faces meet at 90 degrees: a crease angle of 0.5 keeps every
    // edge, and the picture is the faceted one.
    const std::string cube =
        "Transform { rotation 1 1 0 0.6 children Shape { appearance Appearance { material "
        "Material { } } geometry IndexedFaceSet { creaseAngle %s coord Coordinate { point [ "
        "-1 -1 -1, 1 -1 -1, 1 1 -1, -1 1 -1, -1 -1 1, 1 -1 1, 1 1 1, -1 1 1 ] } coordIndex [ "
        "0 3 2 1 -1, 4 5 6 7 -1, 0 1 5 4 -1, 2 3 7 6 -1, 1 2 6 5 -1, 0 4 7 3 -1 ] } } }";
    auto with = [&](const char* crease) {
        std::string s = cube;
        s.replace(s.find("%s"), 2, crease);
        return front_view + s;
    };
    world_render flat(64, 64), creased(64, 64);
    ASSERT_TRUE(flat.show(with("0")));
    ASSERT_TRUE(creased.show(with("0.5")));
    const auto a = flat.v.read_pixels(), b = creased.v.read_pixels();
    int most = 0;
    for (std::size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(a[i] - b[i]));
    EXPECT_LE(most, 2);
    EXPECT_GT(std::count_if(a.begin(), a.end(), [](std::uint8_t p) { return p > 0; }), 1000);
}

TEST(smooth_shading, extrusions_light_caps_and_sides_alike_for_both_windings) {
    // The same box either way: the counter-clockwise default, and the
    // cross-section run the other way round with ccw FALSE. Seen from
    // above and in front, so the end cap and two sides show.
    const char* view = "Viewpoint { position 0 4 4 orientation 1 0 0 -0.785 }\n";
    const std::string forward =
        "crossSection [ 1 1, 1 -1, -1 -1, -1 1, 1 1 ]";
    const std::string backward = "ccw FALSE crossSection [ 1 1, -1 1, -1 -1, 1 -1, 1 1 ]";
    for (const char* crease : {"0", "1"}) {
        auto world = [&](const std::string& section) {
            return view + lit("Extrusion { creaseAngle " + std::string(crease) + " " + section +
                              " }");
        };
        world_render a(64, 64), b(64, 64);
        ASSERT_TRUE(a.show(world(forward)));
        ASSERT_TRUE(b.show(world(backward)));
        const auto pa = a.v.read_pixels(), pb = b.v.read_pixels();
        int most = 0;
        for (std::size_t i = 0; i < pa.size(); ++i) most = std::max(most, std::abs(pa[i] - pb[i]));
        EXPECT_LE(most, 2) << "crease " << crease;
        // The cap (top middle) is lit, not dark.
        EXPECT_GT(b.at(32, 22)[0], 60) << "crease " << crease;
    }
}

TEST(smooth_shading, the_plain_extrusion_operation_lights_clockwise_caps_too) {
    // insert_extrusion itself, as other hosts call it. Its side normals
    // come from the quad beside each column, so the sides of the two
    // windings shade differently; both are lit, and the caps alike.
    const std::vector<vec3f> spine = {{0, 0, 0}, {0, 1, 0}};
    const std::vector<vec2f> forward = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
    const std::vector<vec2f> backward = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
    auto draw = [&](unsigned int mask, const std::vector<vec2f>& section) {
        test::test_viewer v(64, 64);
        test::lambda_browser b;
        b.attach(&v);
        b.walk = [&](zendra::viewer& z) {
            z.set_viewpoint(vec3f(0, 4, 4), rotation(1, 0, 0, -0.785f), 0.785f, 0.25f, 0.0f);
            z.insert_background({}, {}, {}, {}, {}, {}, {}, {}, {}, {});
            z.insert_dir_light(0, 1, color(1, 1, 1), vec3f(0, -0.7f, -0.7f));
            z.enable_lighting(true);
            z.set_material(0.2f, color(0.8f, 0.8f, 0.8f), color(), 0.2f, color(), 0.0f);
            z.set_material_mode(0, false);
            z.insert_extrusion(mask, spine, section, {}, {});
        };
        v.redraw();
        return std::pair{v.pixel(32, 20)[0], v.pixel(32, 38)[0]};  // cap, front side
    };
    using namespace geometry_mask;
    const auto [cap_a, side_a] = draw(ccw | solid | begin_cap | end_cap | convex, forward);
    const auto [cap_b, side_b] = draw(solid | begin_cap | end_cap | convex, backward);
    EXPECT_GT(cap_a, 60);
    EXPECT_NEAR(cap_b, cap_a, 2);
    EXPECT_GT(side_a, 60);
    EXPECT_GT(side_b, 60);
}

TEST(smooth_shading, extrusion_sides_share_points_across_closed_seams) {
    // Two rings of a closed square (five points, the last repeating the
    // first) on a closed spine of three points: the seam column and the
    // last ring are named by the first ones.
    const std::vector<vec3f> ring = {{1, 0, 1}, {1, 0, -1}, {-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}};
    std::vector<vec3f> points;
    for (float y : {0.0f, 1.0f, 0.0f})
        for (const vec3f& p : ring) points.push_back(p + vec3f(0, y, 0));
    const auto index = gl::extrusion_side_index(points, 3, 5);
    ASSERT_EQ(index.size(), 2u * 4u * 5u);
    // Quad (0, 3): (0,3) (0,4)->(0,0) (1,4)->(1,0) (1,3).
    EXPECT_EQ(std::vector<std::int32_t>(index.begin() + 15, index.begin() + 20),
              (std::vector<std::int32_t>{3, 0, 5, 8, -1}));
    // Quad (1, 0): its upper ring is the last, the first again.
    EXPECT_EQ(std::vector<std::int32_t>(index.begin() + 20, index.begin() + 25),
              (std::vector<std::int32_t>{5, 6, 1, 0, -1}));
    EXPECT_TRUE(gl::extrusion_side_index(points, 1, 5).empty());
    EXPECT_TRUE(gl::extrusion_side_index(points, 4, 5).empty()) << "more rings than points";
}

TEST(smooth_shading, a_creased_grid_is_a_face_set_of_its_cells) {
    // 3 x 2 points with colours per cell: two quads in cell order, their
    // colours kept, default texture coordinates over the grid.
    const std::vector<float> height = {0, 1, 0, 0, 1, 0};
    const std::vector<color> per_cell = {color(1, 0, 0), color(0, 1, 0)};
    using namespace geometry_mask;
    const walk::grid_shell s = walk::elevation_grid_shell(
        {ccw | solid, height, 3, 2, 0.5f, 2.0f, per_cell, {}, 1.0f});
    // Colours per cell turn per vertex, so that the normals shade smoothly.
    EXPECT_EQ(s.mask, ccw | solid | convex | normal_per_vertex | color_per_vertex);
    EXPECT_EQ(s.color_index, (std::vector<std::int32_t>{0, 0, 0, 0, -1, 1, 1, 1, 1, -1}));
    ASSERT_EQ(s.coord.size(), 6u);
    EXPECT_EQ(s.coord[4], vec3f(0.5f, 1.0f, 2.0f));
    EXPECT_EQ(s.coord_index, (std::vector<std::int32_t>{0, 3, 4, 1, -1, 1, 4, 5, 2, -1}));
    EXPECT_EQ(s.colors.size(), 2u);
    EXPECT_EQ(s.tex_coord[5], vec2f(1.0f, 1.0f));
    ASSERT_EQ(s.normals.normal.size(), s.coord_index.size());
    EXPECT_EQ(s.normals.normal_index[4], -1);
    // The ridge folds by 126 degrees: beyond a crease angle of 1, so the
    // two cells keep their own normals at the ridge.
    EXPECT_LT(s.normals.normal[3].x, 0.0f);
    EXPECT_GT(s.normals.normal[5].x, 0.0f);
    // Colours that do not cover the grid, and grids with fewer than two
    // rows or columns, are left out as the grid itself leaves them.
    EXPECT_TRUE(walk::elevation_grid_shell({ccw, height, 3, 2, 1, 1, {color()}, {}, 1}).colors.empty());
    EXPECT_TRUE(walk::elevation_grid_shell({ccw, height, 6, 1, 1, 1, {}, {}, 1}).coord.empty());
    EXPECT_TRUE(walk::elevation_grid_shell({ccw, height, 0, 5, 1, 1, {}, {}, 1}).coord.empty());
}

}  // namespace
}  // namespace zendra
