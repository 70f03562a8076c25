// Line and point sets: colour look-ups without a context, then the calls
// that reach OpenGL and the pixels they give.
#include "geometry/lines_points.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/geometry_stream.h"
#include "support/gl_recorder.h"
#include "support/shape_scene.h"
#include "support/test_viewer.h"

namespace {

using zendra::color;
using zendra::vec3f;
using namespace zendra::gl;
using namespace zendra::test;

// One row serves both look-ups: `at` is read as a polyline number by one and as a position in
// coordIndex by the other. Only the vertex look-up uses v.
struct lookup_case {
    const char* name;
    std::vector<std::int32_t> colorIndex;
    std::size_t at;     // polyline number or coordIndex position
    std::int32_t v;     // coordIndex value at that position
    std::size_t colors;
    std::int32_t polyline;  // expected for polyline `at`
    std::int32_t vertex;    // expected for the vertex at `at`
};

// Without colorIndex a polyline uses its own number and a vertex its coordinate value, so at 1
// with v 2 gives 1 and 2. With {2, 0, 1} both read entry 1 and get 0, and v no longer matters. A
// colorIndex that is too short gives no_color; it does not fall back to the numbers used without
// one.
const lookup_case lookup_cases[] = {
    {"own number without colorIndex", {}, 1, 2, 3, 1, 2},
    {"own number past the colours", {}, 3, 3, 3, no_color, no_color},
    {"through colorIndex", {2, 0, 1}, 1, 2, 3, 0, 0},
    {"colorIndex too short", {2}, 1, 2, 3, no_color, no_color},
    {"colorIndex entry past the colours", {0, 3}, 1, 2, 3, no_color, no_color},
    {"negative colorIndex entry", {0, -1}, 1, 2, 3, no_color, no_color},
    {"negative coordinate value", {}, 0, -2, 3, 0, no_color},
    {"no colours", {}, 0, 0, 0, no_color, no_color},
};

TEST(LineSetColor, LookUps) {
    for (const lookup_case& c : lookup_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(polyline_color(c.colorIndex, c.at, c.colors), c.polyline);
        EXPECT_EQ(vertex_color(c.colorIndex, c.at, c.v, c.colors), c.vertex);
    }
}

// --- calls that reach OpenGL ---

const std::vector<vec3f> five_points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};

TEST(LineSetCalls, FewerThanTwoPointsMakeNothing) {
    for (bool pick : {false, true}) {
        for (std::size_t n : {0u, 1u}) {
            test_viewer v(64, 64);
            v.select_mode = pick;
            gl_recorder rec;
            const std::vector<vec3f> coord(n);
            // Index 0 is valid when there is one point, so in that case it is the number of
            // points, not a bad index, that stops the drawing. The returned 0 means no list was
            // made; in pick mode it would be 0 anyway, so there the recorded calls are the real
            // check.
            EXPECT_EQ(v.insert_line_set(coord, {0, 0, -1}, true, {color(1, 0, 0)}, {}), 0);
            // Nothing drawn; only the shape's texture transform is ended.
            EXPECT_EQ(rec.names(), (std::vector<std::string>{"glMatrixMode", "glLoadIdentity",
                                                             "glMatrixMode"}))
                << n << " points";
        }
    }
}

struct strip_case {
    const char* name;
    std::vector<std::int32_t> coordIndex;
    std::vector<std::vector<double>> strips;  // x of each vertex, strip by strip
};

// Each -1 closes a strip and opens the next, so there is one strip more than there are ends: {0,
// 1, -1} gives a second, empty strip and an empty index gives one empty strip. Only -1 is an end.
// In the fourth row -2 and 5, which is past the last point 4, are passed over and the strip runs
// on through 0, 1, 2.
const strip_case strip_cases[] = {
    {"two polylines", {0, 1, 2, -1, 3, 4}, {{0, 1, 2}, {3, 4}}},
    {"trailing end", {0, 1, -1}, {{0, 1}, {}}},
    {"ends only", {-1, -1}, {{}, {}, {}}},
    {"bad indices skipped in the strip", {0, -2, 1, 5, 2}, {{0, 1, 2}}},
    {"no indices", {}, {{}}},
};

TEST(LineSetCalls, EveryEndClosesAStripAndBadIndicesAreSkipped) {
    for (const strip_case& c : strip_cases) {
        SCOPED_TRACE(c.name);
        test_viewer v(64, 64);
        gl_recorder rec;
        EXPECT_NE(v.insert_line_set(five_points, c.coordIndex, true, {}, {}), 0);
        const auto prims = rec.primitives();
        // The counts are asserted before the loops, which index both lists with the same number.
        ASSERT_EQ(prims.size(), c.strips.size());
        for (std::size_t p = 0; p < prims.size(); ++p) {
            EXPECT_EQ(prims[p].mode, GL_LINE_STRIP);
            ASSERT_EQ(prims[p].vertices.size(), c.strips[p].size()) << "strip " << p;
            // The points lie at x = 0 to 4, so a vertex's x tells which coordinate index it came
            // from.
            for (std::size_t i = 0; i < c.strips[p].size(); ++i)
                EXPECT_EQ(prims[p].vertices[i][0], c.strips[p][i]);
        }
    }
}

// The colour in effect before a set is drawn; a vertex that shows it was given no colour of its
// own. Its components are exact in binary, so they can be compared with ==.
const dvec3 grey{0.5, 0.5, 0.5};
const dvec3 red{1, 0, 0};
const dvec3 green{0, 1, 0};
const dvec3 blue{0, 0, 1};
// Must stay above color_cases, which copies from it: objects in one source file are initialised in
// the order they are defined.
const std::vector<color> rgb = {color(1, 0, 0), color(0, 1, 0), color(0, 0, 1)};

struct color_case {
    const char* name;
    bool colorPerVertex;
    std::vector<color> colors;
    std::vector<std::int32_t> colorIndex;
    std::vector<std::int32_t> coordIndex;
    std::vector<std::vector<dvec3>> strips;  // the colour of each vertex
    // Whether flat shading is expected, which goes with one colour per polyline and needs at least
    // one colour to be given.
    bool flat;
};

// Where no colour is found, none is sent and the last one stays in effect. With colorIndex {1} the
// first polyline is green and the next two stay green; with {2, 0} and two colours, entry 2 is
// past the end, so the first polyline stays grey and the second turns red. Per vertex, colorIndex
// is read at the same position as coordIndex, ends included: for {2, -1, 0} beside {0, -1, 1} the
// second vertex is at position 2 and takes entry 0, red.
const color_case color_cases[] = {
    {"per polyline", false, {rgb[0], rgb[1]}, {}, {0, 1, -1, 2, 3}, {{red, red}, {green, green}}, true},
    {"per polyline through colorIndex", false, {rgb[0], rgb[1]}, {1, 0}, {0, 1, -1, 2, 3},
     {{green, green}, {red, red}}, true},
    {"per polyline, trailing end sets nothing", false, {rgb[0], rgb[1]}, {}, {0, 1, -1},
     {{red, red}, {}}, true},
    {"per polyline, index past the colours", false, {rgb[0], rgb[1]}, {2, 0}, {0, 1, -1, 2, 3},
     {{grey, grey}, {red, red}}, true},
    {"per polyline, colorIndex too short", false, rgb, {1}, {0, 1, -1, 2, 3, -1, 0, 3},
     {{green, green}, {green, green}, {green, green}}, true},
    {"per vertex by coordinate", true, rgb, {}, {2, 0, 1}, {{blue, red, green}}, false},
    {"per vertex through colorIndex", true, rgb, {1, 1, 0}, {2, 0, 1}, {{green, green, red}}, false},
    {"per vertex, colorIndex parallel to the ends", true, rgb, {2, -1, 0}, {0, -1, 1},
     {{blue}, {red}}, false},
    {"per vertex, colorIndex too short", true, rgb, {2}, {0, 1, 2}, {{blue, blue, blue}}, false},
    {"per vertex, coordinate past the colours", true, {rgb[0]}, {}, {0, 4, 0}, {{red, red, red}},
     false},
    // The first vertex keeps the colour in effect; later ones get theirs.
    {"per vertex, first vertex without a colour", true, rgb, {7, 1, 2, -1, 5, 0}, {0, 1, 2, -1, 3, 4},
     {{grey, green, blue}, {blue, red}}, false},
    {"no colours", true, {}, {}, {0, 1}, {{grey, grey}}, false},
    {"no colours, per polyline asked", false, {}, {1, 2}, {0, 1}, {{grey, grey}}, false},
};

TEST(LineSetCalls, ColoursPerPolylineAndPerVertex) {
    for (const color_case& c : color_cases) {
        SCOPED_TRACE(c.name);
        test_viewer v(64, 64);
        gl_recorder rec;
        // Set after the recorder is created, so that assemble sees this call and knows the colour
        // the first vertices inherit.
        glColor3f(0.5f, 0.5f, 0.5f);  // the colour the appearance left
        v.insert_line_set(five_points, c.coordIndex, c.colorPerVertex, c.colors, c.colorIndex);
        // Unlike primitives(), used for the strips above, this gives each vertex together with the
        // colour that was current when it was sent.
        const auto prims = assemble(rec.calls());
        ASSERT_EQ(prims.size(), c.strips.size());
        for (std::size_t p = 0; p < prims.size(); ++p) {
            ASSERT_EQ(prims[p].vertices.size(), c.strips[p].size()) << "strip " << p;
            for (std::size_t i = 0; i < c.strips[p].size(); ++i) {
                const dvec3& got = prims[p].vertices[i].color;
                const dvec3& want = c.strips[p][i];
                // Compared by component and exactly, since all the colours used are made of 0, 0.5
                // and 1.
                EXPECT_TRUE(got.x == want.x && got.y == want.y && got.z == want.z)
                    << "strip " << p << " vertex " << i << ": " << got.x << " " << got.y << " "
                    << got.z;
            }
        }
        std::size_t flat = 0;
        // Counts the calls that ask for GL_FLAT, leaving out any that set smooth shading. One is
        // expected for the whole set, however many polylines it has.
        for (const gl_call& call : rec.named("glShadeModel")) flat += call.arg(0) == GL_FLAT;
        EXPECT_EQ(flat, c.flat ? 1u : 0u);
    }
}

TEST(PointSetCalls, ColoursRunOutIntoTheLastOne) {
    test_viewer v(64, 64);
    gl_recorder rec;
    glColor3f(0.5f, 0.5f, 0.5f);
    const std::vector<vec3f> coord = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    EXPECT_NE(v.insert_point_set(coord, {rgb[0], rgb[1]}), 0);
    const auto prims = assemble(rec.calls());
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].mode, GL_POINTS);
    ASSERT_EQ(prims[0].vertices.size(), 3u);
    EXPECT_EQ(prims[0].vertices[0].color.x, 1.0);
    EXPECT_EQ(prims[0].vertices[1].color.y, 1.0);
    EXPECT_EQ(prims[0].vertices[2].color.y, 1.0);
    // Three points but two colours sent: the third point gets no call and stays green. The grey
    // set above goes through glColor3f, a different name, so it is not counted here.
    EXPECT_EQ(rec.count("glColor3fv"), 2u);
}

TEST(PointSetCalls, EmptySetStillMakesItsList) {
    test_viewer v(64, 64);
    gl_recorder rec;
    // Unlike a line set with too few points, an empty point set returns a list, with one glBegin
    // and glEnd pair and no vertices between them.
    EXPECT_NE(v.insert_point_set({}, {}), 0);
    ASSERT_EQ(rec.primitives().size(), 1u);
    EXPECT_TRUE(rec.primitives()[0].vertices.empty());
}

// Both sets draw unlit and untextured, and give both switches back as
// they found them; in pick mode they draw at once and keep no list.
TEST(LinesPointsCalls, UnlitUntexturedAndStateGivenBack) {
    const std::vector<vec3f> coord = {{0, 0, 0}, {1, 0, 0}};
    for (bool line : {true, false}) {
        for (bool before : {true, false}) {
            for (bool pick : {false, true}) {
                SCOPED_TRACE(testing::Message() << (line ? "line set" : "point set") << ", enabled "
                                                << before << (pick ? ", pick mode" : ""));
                test_viewer v(64, 64);
                v.select_mode = pick;
                // Done before the recorder exists, so that these calls are not mistaken for the
                // set's own.
                for (GLenum cap : {GL_LIGHTING, GL_TEXTURE_2D}) before ? glEnable(cap) : glDisable(cap);
                gl_recorder rec;
                const long list = line ? v.insert_line_set(coord, {0, 1}, true, {}, {})
                                       : v.insert_point_set(coord, {});
                // A list is returned exactly when the viewer is not picking.
                EXPECT_EQ(list != 0, !pick);
                EXPECT_EQ(rec.count("glNewList"), pick ? 0u : 1u);
                // Both switches must have been turned off by a recorded glDisable before the first
                // glBegin. This holds even in the runs where they were off to begin with, so the
                // set may not rely on the state it finds. Calls to glDisable after drawing has
                // begun do not count.
                bool lighting_off = false, texture_off = false, begun = false;
                for (const gl_call& call : rec.calls()) {
                    if (call.name == "glBegin") {
                        begun = true;
                        EXPECT_TRUE(lighting_off && texture_off) << "switched off before drawing";
                    }
                    if (call.name == "glDisable" && !begun) {
                        lighting_off |= call.arg(0) == GL_LIGHTING;
                        texture_off |= call.arg(0) == GL_TEXTURE_2D;
                    }
                }
                EXPECT_TRUE(begun);
                // Read from the context, not from the recorded calls, so it is the final state
                // that counts. Running with both starting values catches a set that simply
                // enables, or simply leaves disabled, whatever it found.
                EXPECT_EQ(static_cast<bool>(glIsEnabled(GL_LIGHTING)), before);
                EXPECT_EQ(static_cast<bool>(glIsEnabled(GL_TEXTURE_2D)), before);
                GLint shade = 0;
                glGetIntegerv(GL_SHADE_MODEL, &shade);
                EXPECT_EQ(shade, GL_SMOOTH);
            }
        }
    }
}

// --- pixels ---

// The centre of pixel row 32 and column 32 of a 64 x 64 view of [-1, 1].
constexpr double on_pixel = -1.0 / 64;

// A blue texture that would replace any colour drawn through it.
void bind_blue_texture() {
    const unsigned char texel[] = {0, 0, 255};
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The single row is three bytes long, while OpenGL by default takes rows to be padded to a
    // multiple of four.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, texel);
    // The default filter uses mipmaps, and a texture without them is incomplete and is treated as
    // if texturing were off. The test would then pass even if the lines were drawn textured.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Replacing ignores the incoming colour, so anything drawn through the texture comes out pure
    // blue and not as a mixture.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_2D);
}

// With lighting on (green material) and a texture bound, the lines and
// points still show their own colours exactly.
TEST(LinesPointsPixels, OwnColoursUnlitAndUntextured) {
    test_viewer v(64, 64);
    const shape_scene scene(v, 1.0f);
    const float y = static_cast<float>(on_pixel);
    // A pixel is 2/64 of the view high, so 0.5 is exactly 16 pixels and the second line also runs
    // through pixel centres. A line on the boundary between two rows could land in either.
    const float y2 = static_cast<float>(on_pixel + 0.5);
    lambda_browser b;
    b.walk = [&](zendra::viewer& vw) {
        scene.begin({"front", 0, 0}, true);
        // Bound inside the walk, just before the sets, so that texturing is on when they are
        // drawn.
        bind_blue_texture();
        const std::vector<vec3f> coord = {{-0.9f, y, 0}, {0.9f, y, 0}, {-0.9f, y2, 0}, {0.9f, y2, 0}};
        // Two polylines with one colour each: red along y and yellow along y2.
        vw.insert_line_set(coord, {0, 1, -1, 2, 3}, false, {color(1, 0, 0), color(1, 1, 0)}, {});
        vw.insert_point_set({{static_cast<float>(on_pixel), static_cast<float>(on_pixel - 0.5), 0}},
                            {color(1, 0, 1)});
    };
    b.attach(&v);
    v.redraw();
    struct probe {
        double x, y;
        unsigned char rgb[3];
    };
    // Two places on the red line, one on the yellow line and the single magenta point. The last
    // probe lies 8 pixels above the red line, midway to the yellow one, and must be black, which
    // shows that the lines do not spread.
    const probe probes[] = {
        {-0.5, on_pixel, {255, 0, 0}},
        {0.5, on_pixel, {255, 0, 0}},
        {0.0, on_pixel + 0.5, {255, 255, 0}},
        {on_pixel, on_pixel - 0.5, {255, 0, 255}},
        {0.0, on_pixel + 0.25, {0, 0, 0}},
    };
    for (const probe& p : probes) {
        const auto px = scene.at(p.x, p.y);
        // Components of 0 and 1 become the bytes 0 and 255 exactly, so no tolerance is needed; any
        // lighting or texture would change them.
        EXPECT_EQ(px[0], p.rgb[0]) << p.x << ", " << p.y;
        EXPECT_EQ(px[1], p.rgb[1]) << p.x << ", " << p.y;
        EXPECT_EQ(px[2], p.rgb[2]) << p.x << ", " << p.y;
    }
}

}  // namespace
