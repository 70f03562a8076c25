// The arithmetic of the sensors, without OpenGL: where a pointer ray meets
// the drag sensors' virtual plane, sphere and cylinder, what they output,
// the proximity box, and where an Anchor's url leads.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "events/anchor_link.h"
#include "events/drag_geometry.h"
#include "events/environment_sensors.h"
#include "events/ray_hits.h"

namespace {

using namespace zendra;
using namespace zendra::events;

constexpr float pi = 3.14159265f;
constexpr float eps = 1e-4f;

// Each component is held to `eps` as an absolute error, and `what` names the table row in the
// failure message, since all rows share these three lines.
void expect_near(const vec3f& a, const vec3f& b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

// A ray from the eye on +z looking down -z, through (x, y) on z = 0.
pointer_ray from_front(float x, float y) { return {vec3f(0, 0, 10), vec3f(x, y, -10)}; }

// Ray directions are not unit length. For "plane at a depth" the ray runs from (0, 0, 10) along
// (1, 0, -10), so it reaches z = 5 at half its direction, which gives x = 0.5. The missed sphere
// and cylinder still report a hit: the ray passes at x = 5, and the point is pulled in to radius
// 1, the cylinder keeping its y of 3.
TEST(DragGeometry, RaysMeetThePlaneSphereAndCylinderOrSayWhyNot) {
    struct meet_case {
        const char* what;
        int shape;  // 0 plane z = size, 1 sphere, 2 cylinder, of radius `size`
        pointer_ray ray;
        float size;
        bool met;
        vec3f point;
    } cases[] = {
        {"plane straight on", 0, from_front(1, 2), 0, true, {1, 2, 0}},
        {"plane at a depth", 0, from_front(1, 0), 5, true, {0.5f, 0, 5}},
        {"plane edge-on", 0, {vec3f(0, 0, 1), vec3f(1, 0, 0)}, 0, false, {}},
        {"plane behind the eye", 0, {vec3f(0, 0, 1), vec3f(0, 0, 1)}, 0, false, {}},
        {"sphere, nearer side", 1, from_front(0, 0), 2, true, {0, 0, 2}},
        {"sphere from inside", 1, {vec3f(), vec3f(1, 0, 0)}, 3, true, {3, 0, 0}},
        {"sphere missed: nearest point on it", 1, {vec3f(5, 0, 10), vec3f(0, 0, -1)}, 1, true,
         {1, 0, 0}},
        {"sphere of no radius", 1, from_front(0, 0), 0, false, {}},
        {"cylinder side", 2, {vec3f(0, 1, 10), vec3f(0, 0, -1)}, 2, true, {0, 1, 2}},
        {"cylinder missed: put on its side", 2, {vec3f(5, 3, 10), vec3f(0, 0, -1)}, 1, true,
         {1, 3, 0}},
        {"cylinder zero direction", 2, {vec3f(0, 0, 10), vec3f()}, 1, false, {}},
    };
    for (const meet_case& c : cases) {
        vec3f p;
        // Any `shape` other than 0 or 1 goes to the cylinder, so a new shape needs its own branch
        // here.
        const bool met = c.shape == 0   ? meet_plane_z(c.ray, c.size, p)
                         : c.shape == 1 ? meet_sphere(c.ray, c.size, p)
                                        : meet_cylinder_y(c.ray, c.size, p);
        EXPECT_EQ(met, c.met) << c.what;
        // The point is compared only when a hit was both expected and reported. In rows that
        // expect no hit the table's point is just a filler.
        if (met && c.met) expect_near(p, c.point, c.what);
    }
}

// Each axis is the pointer's way from the start plus the offset, then clamped by itself. In
// "clamped both ways" x is 9 - 1 = 8, cut to 1, and y is -9 - 1 = -10, cut to -2. In "x only" the
// y limits are 0 and -1, an inverted pair that means no limit, so -10 stands.
TEST(DragGeometry, PlaneTranslationsAddTheOffsetAndClampWhereMinIsNotAboveMax) {
    const vec3f start(1, 1, 0.5f);
    struct plane_case {
        const char* what;
        vec3f point, offset;
        vec2f min, max;
        vec3f translation;
    } cases[] = {
        {"unclamped (min above max)", {4, -2, 0.5f}, {}, {0, 0}, {-1, -1}, {3, -3, 0}},
        {"offset added, z kept", {2, 2, 0.5f}, {1, 1, 7}, {0, 0}, {-1, -1}, {2, 2, 7}},
        {"clamped both ways", {9, -9, 0.5f}, {}, {-1, -2}, {1, 2}, {1, -2, 0}},
        {"x only: y free", {9, -9, 0.5f}, {}, {-1, 0}, {1, -1}, {1, -10, 0}},
        {"min equal to max: a fixed line", {9, 4, 0.5f}, {}, {0, -5}, {0, 5}, {0, 3, 0}},
    };
    for (const plane_case& c : cases)
        expect_near(plane_translation(start, c.point, c.offset, c.min, c.max), c.translation,
                    c.what);
}

TEST(DragGeometry, SphereTurnsTakeThePressPointToThePointerAfterTheOffset) {
    // A quarter turn from +z to +x is about +y.
    const rotation r = sphere_rotation(vec3f(0, 0, 1), vec3f(1, 0, 0), rotation(0, 1, 0, 0));
    EXPECT_NEAR(r.angle, pi / 2, eps);
    expect_near(r.axis(), vec3f(0, 1, 0), "axis");
    // After an offset of a quarter turn about +y, another one makes half a turn.
    const rotation both =
        sphere_rotation(vec3f(0, 0, 1), vec3f(1, 0, 0), rotation(0, 1, 0, pi / 2));
    // A half turn about +y and one about -y are the same rotation, so the sign of the angle is
    // left open. The tolerance is ten times `eps`.
    EXPECT_NEAR(std::fabs(both.angle), pi, 1e-3f);
    // No motion: the offset itself.
    const rotation still = sphere_rotation(vec3f(0, 0, 1), vec3f(0, 0, 1), rotation(1, 0, 0, 0.5f));
    // Axis times angle is compared because (axis, angle) and (-axis, -angle) describe one rotation
    // and give the same product.
    expect_near(still.axis() * still.angle, vec3f(0.5f, 0, 0), "offset kept");
}

// Only the direction around the axis counts: the first row's y of 5 changes nothing. In "across
// the back" the raw difference of the two angles is nearly a full turn, 2 pi - 2 atan(0.1), and
// must be wrapped to about -0.2. A minimum of 0 with a maximum of -1 leaves the angle unclamped.
TEST(DragGeometry, CylinderAnglesGoTheShortWayAndClamp) {
    EXPECT_NEAR(angle_about_y(vec3f(1, 0, 0)), 0, eps);
    EXPECT_NEAR(angle_about_y(vec3f(0, 0, -1)), pi / 2, eps);  // as +y turns +x
    struct angle_case {
        const char* what;
        vec3f start, point;
        float offset, min, max, angle;
    } cases[] = {
        {"quarter turn", {1, 0, 0}, {0, 5, -1}, 0, 0, -1, pi / 2},
        {"offset added", {1, 0, 0}, {0, 0, -1}, 1, 0, -1, pi / 2 + 1},
        {"across the back, the short way", {-1, 0, 0.1f}, {-1, 0, -0.1f}, 0, 0, -1,
         -2 * std::atan(0.1f)},
        {"clamped", {1, 0, 0}, {0, 0, -1}, 0, -0.5f, 0.5f, 0.5f},
    };
    for (const angle_case& c : cases)
        EXPECT_NEAR(cylinder_angle(c.start, c.point, c.offset, c.min, c.max), c.angle, eps)
            << c.what;
    // Looking down the axis turns a disk; from the side, the cylinder.
    EXPECT_TRUE(cylinder_uses_disk(vec3f(0, -1, 0.1f), 0.262f));
    // This direction is at a right angle to the axis, far beyond 0.262 radians. The one before it
    // is about 0.1 radians off the axis, and pointing down -y rather than up +y makes no
    // difference.
    EXPECT_FALSE(cylinder_uses_disk(vec3f(0, 0, -1), 0.262f));
    // A zero direction has no angle to the axis, and the answer must then be the cylinder, not the
    // disk.
    EXPECT_FALSE(cylinder_uses_disk(vec3f(), 0.262f));
}

// `t` counts in lengths of the ray's direction. `down_z` has a direction of length 10, so the box
// front at z = 1, nine units away, gives 0.9. `down_y` has length 1, so the top at y = 1 gives 9.
// The cone of height 2 and radius 1 is 0.5 wide at y = 0, hence 9.5 / 10 = 0.95.
TEST(RayHits, EachGeometryGivesItsNearestPointNormalAndTextureCoordinates) {
    const pointer_ray down_z = from_front(0, 0);
    const pointer_ray down_y{vec3f(0.5f, 10, 0.5f), vec3f(0, -1, 0)};
    struct hit_case {
        const char* what;
        std::function<void(surface_hit&, bool&)> cast;
        bool found;
        float t;
        vec3f normal;
        vec2f tex_coord;
    } cases[] = {
        {"box front", [&](surface_hit& h, bool& f) { hit_box(down_z, vec3f(2, 2, 2), h, f); },
         true, 0.9f, {0, 0, 1}, {0.5f, 0.5f}},
        {"box top, off centre",
         [&](surface_hit& h, bool& f) { hit_box(down_y, vec3f(2, 2, 2), h, f); }, true, 9,
         {0, 1, 0}, {0.75f, 0.25f}},
        {"box missed",
         [&](surface_hit& h, bool& f) { hit_box(from_front(5, 0), vec3f(2, 2, 2), h, f); },
         false, 0, {}, {}},
        {"sphere front", [&](surface_hit& h, bool& f) { hit_sphere(down_z, 2, h, f); }, true, 0.8f,
         {0, 0, 1}, {0.5f, 0.5f}},
        {"cylinder top cap",
         [&](surface_hit& h, bool& f) { hit_cylinder(down_y, 2, 1, true, true, true, h, f); },
         true, 9, {0, 1, 0}, {0.75f, 0.25f}},
        {"cylinder without its top: the bottom's inside",
         [&](surface_hit& h, bool& f) { hit_cylinder(down_y, 2, 1, true, true, false, h, f); },
         true, 11, {0, -1, 0}, {0.75f, 0.75f}},
        {"cone side", [&](surface_hit& h, bool& f) { hit_cone(down_z, 2, 1, true, true, h, f); },
         true, 0.95f, {0, 0.5f, 1}, {0.5f, 0.5f}},
        {"a square of two faces, default mapping",
         [&](surface_hit& h, bool& f) {
             // The ray meets the square at x = 0.5, y = 0. The default mapping spreads 0 to 1 over
             // the two units of width and height, so s = (0.5 + 1) / 2 = 0.75 and t = 0.5.
             hit_faces(from_front(0.5f, 0), {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}},
                       {0, 1, 2, 3, -1}, {}, {}, true, h, f);
         },
         true, 1, {0, 0, 1}, {0.75f, 0.5f}},
        {"clockwise faces face the other way, bad indices skipped",
         [&](surface_hit& h, bool& f) {
             // Index 9 has no point, which leaves the first face too few corners to be hit. The
             // hit comes from the second face, which ends with the list instead of a -1, and the
             // ray meets it on its diagonal edge.
             hit_faces(down_z, {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}}, {0, 9, 2, -1, 0, 1, 2},
                       {}, {}, false, h, f);
         },
         true, 1, {0, 0, -1}, {0.5f, 0.5f}},
        {"a grid's cell",
         [&](surface_hit& h, bool& f) {
             hit_elevation_grid(down_y, {0, 0, 0, 0}, 2, 2, 1, 1, true, h, f);
         },
         true, 10, {0, 1, 0}, {0.5f, 0.5f}},
        {"a grid with too few heights",
         [&](surface_hit& h, bool& f) { hit_elevation_grid(down_y, {0, 0}, 2, 2, 1, 1, true, h, f); },
         false, 0, {}, {}},
    };
    for (const hit_case& c : cases) {
        surface_hit h;
        bool found = false;
        c.cast(h, found);
        EXPECT_EQ(found, c.found) << c.what;
        // A wrong `found` is already reported above, and after a miss there is nothing in `h` to
        // compare.
        if (!found || !c.found) continue;
        EXPECT_NEAR(h.t, c.t, eps) << c.what;
        // The table may hold normals of any length, such as (0, 0.5, 1) for the cone, because they
        // are normalized here.
        expect_near(h.normal, c.normal.normalize(), c.what);
        EXPECT_NEAR(h.tex_coord.x, c.tex_coord.x, eps) << c.what;
        EXPECT_NEAR(h.tex_coord.y, c.tex_coord.y, eps) << c.what;
    }
    // A nearer hit found before stands.
    surface_hit h;
    // The box front would be at 0.9, farther than this earlier hit. The check below is exact
    // because the value must stay untouched, not merely close.
    h.t = 0.5f;
    bool found = true;
    hit_box(down_z, vec3f(2, 2, 2), h, found);
    EXPECT_EQ(h.t, 0.5f);
}

// The box reaches half its size to either side of the centre, bounds included: x = 1 is inside a
// size of 2, x = 1.01 is not. A zero or negative size needs a test of its own, since the
// zero-sized box would otherwise hold its own centre.
TEST(ProximityBox, FacesCountAsInsideAndEmptyBoxesHoldNothing) {
    struct box_case {
        vec3f p, center, size;
        bool inside;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {2, 2, 2}, true},
        {{1, 0, 0}, {0, 0, 0}, {2, 2, 2}, true},
        {{1.01f, 0, 0}, {0, 0, 0}, {2, 2, 2}, false},
        {{-100, -100, 101}, {-100, -100, 100}, {4, 4, 4}, true},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, false},
        {{0, 0, 0}, {0, 0, 0}, {2, -2, 2}, false},
        {{NAN, 0, 0}, {0, 0, 0}, {2, 2, 2}, false},
    };
    for (const box_case& c : cases)
        EXPECT_EQ(inside_box(c.p, c.center, c.size), c.inside)
            << c.p.x << ' ' << c.p.y << ' ' << c.p.z;
    // The viewer at (0 0 5), looking down -z, seen from a sensor moved by
    // (0 0 3) and turned a quarter about +y.
    vec3f position;
    rotation orientation;
    // The left factor applies first: the sensor is turned, then moved. Undoing that takes the
    // viewer from (0, 0, 5) to (0, 0, 2) and then a quarter turn back about +y to (-2, 0, 0). The
    // opposite order would give (-5, 0, -3).
    const mat4f sensor = mat4f::rotation(rotation(0, 1, 0, pi / 2)) *
                         mat4f::translation(vec3f(0, 0, 3));
    viewer_in_sensor(mat4f::translation(vec3f(0, 0, 5)), sensor, position, orientation);
    expect_near(position, vec3f(-2, 0, 0), "position");
    expect_near(orientation.axis() * orientation.angle, vec3f(0, -pi / 2, 0), "orientation");
}

// A relative url is resolved against the directory of the current world, not its file name, and
// the part after # is split off as the viewpoint. So "sub/other.wrl#Far" gives
// "/w/worlds/sub/other.wrl" and "Far".
TEST(AnchorLinks, ViewpointsLocalWorldsAndRemoteUrls) {
    struct link_case {
        std::vector<std::string> urls;
        anchor_link::kind_type kind;
        std::string path, viewpoint;
    } cases[] = {
        {{"#Top"}, anchor_link::to_viewpoint, "", "Top"},
        {{"other.wrl"}, anchor_link::world, "/w/worlds/other.wrl", ""},
        {{"sub/other.wrl#Far"}, anchor_link::world, "/w/worlds/sub/other.wrl", "Far"},
        {{"file:///tmp/x.wrl"}, anchor_link::world, "/tmp/x.wrl", ""},
        {{"http://example.org/x.wrl"}, anchor_link::remote, "", ""},
        {{"", "urn:x"}, anchor_link::remote, "", ""},
        {{}, anchor_link::none, "", ""},
        {{"#"}, anchor_link::none, "", ""},
    };
    for (const link_case& c : cases) {
        const anchor_link l = link_of(c.urls, "/w/worlds/here.wrl");
        // `back()` on an empty vector is undefined, so the row without urls needs its own label.
        const std::string what = c.urls.empty() ? "(none)" : c.urls.back();
        EXPECT_EQ(l.kind, c.kind) << what;
        EXPECT_EQ(l.path, c.path) << what;
        EXPECT_EQ(l.viewpoint, c.viewpoint) << what;
    }
}

}  // namespace
