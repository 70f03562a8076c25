/*
 * Checks light handling at two levels. The first tests call the functions that turn light fields
 * into OpenGL light parameters and compare the resulting structs, with no viewer involved. The
 * rest run on a viewer: a test stores its body in b.walk and calls v.redraw(), so the body
 * executes inside a frame, where it inserts lights and then inspects recorded GL calls, the GL
 * state or the viewer's own slot table. Slot numbers tie these together, since slot n is GL_LIGHT0
 * + n and lights take the lowest free slot. A recorder is therefore created exactly where
 * recording should begin, after any lights that only prepare the case.
 */
#include "core/lights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/gl.h"
#include "support/gl_recorder.h"
#include "support/test_viewer.h"

namespace {

using namespace zendra;
using namespace zendra::gl;

constexpr float pi = 3.14159265358979323846f;
using vec4 = std::array<float, 4>;

TEST(LightParameters, ColoursScaleByIntensities) {
    // The first argument scales the ambient colour and the second the diffuse one: green 0.5 gives
    // 0.5 * 0.5 = 0.25 ambient and 0.25 * 0.5 = 0.125 diffuse. Alpha stays 1 whatever the
    // intensities are.
    const light_parameters p = directional_light(0.5f, 0.25f, color(1, 0.5f, 0.2f), vec3f(0, 0, -1));
    EXPECT_EQ(p.ambient, (vec4{0.5f, 0.25f, 0.1f, 1}));
    EXPECT_EQ(p.diffuse, (vec4{0.25f, 0.125f, 0.05f, 1}));
}

TEST(LightParameters, DirectionalPointsTowardsTheLightAtInfinity) {
    const light_parameters p = directional_light(0, 1, color(1, 1, 1), vec3f(0, -1, 0));
    // The position is the negated direction with w = 0, which OpenGL reads as a light at infinity:
    // shining along (0, -1, 0) means the light comes from (0, 1, 0).
    EXPECT_EQ(p.position, (vec4{0, 1, 0, 0}));
    EXPECT_EQ(p.constant_attenuation, 1.0f);
    EXPECT_EQ(p.linear_attenuation, 0.0f);
    EXPECT_EQ(p.quadratic_attenuation, 0.0f);
    EXPECT_FALSE(p.spot);
    EXPECT_EQ(p.spot_cutoff, 180.0f);
    EXPECT_EQ(p.spot_exponent, 0.0f);
}

TEST(LightParameters, PointLightIsPlacedWithItsAttenuation) {
    const light_parameters p =
        point_light(0, vec3f(1, 0.5f, 0.25f), color(1, 1, 1), 1, vec3f(3, 4, 5));
    // Here w = 1 makes the position a real place, so the attenuation vector applies; its x, y and
    // z become the constant, linear and quadratic factors.
    EXPECT_EQ(p.position, (vec4{3, 4, 5, 1}));
    EXPECT_EQ(p.constant_attenuation, 1.0f);
    EXPECT_EQ(p.linear_attenuation, 0.5f);
    EXPECT_EQ(p.quadratic_attenuation, 0.25f);
    EXPECT_FALSE(p.spot);
    // 180 is OpenGL's special cutoff for a light that shines in all directions; any other accepted
    // value lies in 0 to 90.
    EXPECT_EQ(p.spot_cutoff, 180.0f);
    EXPECT_EQ(p.spot_exponent, 0.0f);
}

TEST(LightParameters, SpotConeAndFalloff) {
    struct cone {
        float cutOffAngle;
        float beamWidth;
        float cutoff_degrees;
        bool falls_off;
    };
    // Radians are converted to degrees and held within 0 to 90, so pi, which would be 180 and turn
    // the spot into an all-round light, gives 90, and -0.5 gives 0. The light falls off only when
    // the beam is narrower than the cone: pi/8 inside pi/4 does, equal angles do not. The last row
    // has a beam below its cutoff too, yet a cone closed to 0 gets no falloff.
    const cone cones[] = {
        {pi / 4, pi / 8, 45.0f, true},
        {pi / 4, pi / 4, 45.0f, false},
        {pi / 8, pi / 4, 22.5f, false},
        // pi/2 in float lies above the true pi/2: still OpenGL's widest cone.
        {pi / 2, pi / 4, 90.0f, true},
        {pi, pi / 4, 90.0f, true},
        {-0.5f, -1.0f, 0.0f, false},
    };
    for (const cone& c : cones) {
        const light_parameters p = spot_light(0, vec3f(1, 0, 0), c.beamWidth, color(1, 1, 1),
                                              c.cutOffAngle, vec3f(0, 0, -1), 1, vec3f(0, 2, 0));
        EXPECT_NEAR(p.spot_cutoff, c.cutoff_degrees, 1e-4f) << c.cutOffAngle;
        // The tolerance above would let a value slightly over 90 pass, but OpenGL rejects such a
        // cutoff, so the upper bound is checked exactly.
        EXPECT_LE(p.spot_cutoff, 90.0f) << c.cutOffAngle;
        EXPECT_EQ(p.spot_exponent > 0.0f, c.falls_off) << c.cutOffAngle << " " << c.beamWidth;
        EXPECT_TRUE(p.spot);
        EXPECT_EQ(p.spot_direction, (std::array<float, 3>{0, 0, -1}));
        EXPECT_EQ(p.position, (vec4{0, 2, 0, 1}));
    }
}

}  // namespace

// --- On a context: the eight slots and the directional scopes ---

namespace {

using zendra::test::gl_call;
using zendra::test::gl_recorder;
using zendra::test::lambda_browser;
using zendra::test::test_viewer;

// OpenGL guarantees that the light names are consecutive, which makes this addition valid.
GLenum light(int slot) { return GL_LIGHT0 + GLenum(slot); }

void add_point_light(zendra::viewer& vw) {
    vw.insert_point_light(0, vec3f(1, 0, 0), color(1, 1, 1), 1, vec3f(0, 1, 0), 10);
}

// Lets a braced list stand inside an EXPECT macro: the parentheses of the call keep the
// preprocessor from splitting it at its commas.
std::vector<double> args(std::initializer_list<double> values) { return values; }

// Each call on one light, in order: the name and the parameter it sets.
std::vector<std::pair<std::string, double>> light_calls(const gl_recorder& rec, int slot) {
    std::vector<std::pair<std::string, double>> out;
    for (const gl_call& c : rec.calls()) {
        // glEnable has no parameter name, so it is paired with 0. Calls for other lights are
        // dropped, which means the result shows the order within one light and not how lights
        // interleave.
        if (c.name == "glEnable" && c.arg(0) == light(slot)) out.push_back({c.name, 0});
        if ((c.name == "glLightfv" || c.name == "glLightf") && c.arg(0) == light(slot)) {
            out.push_back({c.name, c.arg(1)});
        }
    }
    return out;
}

// Finds the first call that sets pname on the slot, or returns null when there is none; a later
// call setting it again would not be seen.
const gl_call* light_call(const gl_recorder& rec, int slot, GLenum pname) {
    for (const gl_call& c : rec.calls()) {
        if ((c.name == "glLightfv" || c.name == "glLightf") && c.arg(0) == light(slot) &&
            c.arg(1) == pname) {
            return &c;
        }
    }
    return nullptr;
}

std::vector<double> values_of(const gl_call* c) {
    // The first two arguments are the light and the parameter name, so the values start at index
    // 2. A null call gives an empty list, which turns a call that was never made into a failed
    // comparison instead of a crash.
    return c ? std::vector<double>(c->args.begin() + 2, c->args.end()) : std::vector<double>{};
}

// Tests set b.walk before v.redraw(), which runs it. Since b is declared after v it is destroyed
// first, while the viewer it was attached to still exists.
class LightFrame : public ::testing::Test {
protected:
    test_viewer v{16, 16};
    lambda_browser b;
    void SetUp() override { b.attach(&v); }
};

TEST_F(LightFrame, EachKindSetsItsParametersInOrder) {
    b.walk = [&](zendra::viewer& vw) {
        gl_recorder rec;
        vw.insert_dir_light(0.5f, 0.8f, color(1, 0.5f, 0), vec3f(0, -1, 0));
        vw.insert_point_light(0.1f, vec3f(1, 0.5f, 0.25f), color(0, 1, 0), 1, vec3f(1, 2, 3), 5);
        vw.insert_spot_light(0, vec3f(1, 0, 0), pi / 8, color(1, 1, 1), pi / 4, vec3f(0, 0, -1),
                             1, vec3f(0, 4, 0), 5);
        // The sequence shared by all three kinds. Only a spot light adds its direction, and it
        // does so before the cutoff and exponent that every kind sends.
        const std::vector<std::pair<std::string, double>> common = {
            {"glEnable", 0},
            {"glLightfv", GL_AMBIENT},
            {"glLightfv", GL_DIFFUSE},
            {"glLightfv", GL_SPECULAR},
            {"glLightfv", GL_POSITION},
            {"glLightf", GL_CONSTANT_ATTENUATION},
            {"glLightf", GL_LINEAR_ATTENUATION},
            {"glLightf", GL_QUADRATIC_ATTENUATION},
        };
        auto without_spot = common;
        without_spot.push_back({"glLightf", GL_SPOT_CUTOFF});
        without_spot.push_back({"glLightf", GL_SPOT_EXPONENT});
        auto with_spot = common;
        with_spot.push_back({"glLightfv", GL_SPOT_DIRECTION});
        with_spot.push_back({"glLightf", GL_SPOT_CUTOFF});
        with_spot.push_back({"glLightf", GL_SPOT_EXPONENT});
        // Inserted into an empty frame, the three lights take slots 0, 1 and 2 in the order of the
        // calls.
        EXPECT_EQ(light_calls(rec, 0), without_spot);
        EXPECT_EQ(light_calls(rec, 1), without_spot);
        EXPECT_EQ(light_calls(rec, 2), with_spot);

        EXPECT_EQ(values_of(light_call(rec, 0, GL_AMBIENT)), args({0.5, 0.25, 0, 1}));
        // The products are computed in float and then widened, as 0.8 written as a double would
        // differ from the recorded value in an exact comparison.
        EXPECT_EQ(values_of(light_call(rec, 0, GL_DIFFUSE)),
                  args({0.8f, 0.8f * 0.5f, 0, 1}));
        EXPECT_EQ(values_of(light_call(rec, 0, GL_POSITION)), args({0, 1, 0, 0}));
        EXPECT_EQ(values_of(light_call(rec, 0, GL_CONSTANT_ATTENUATION)), args({1}));
        EXPECT_EQ(values_of(light_call(rec, 0, GL_SPOT_CUTOFF)), args({180}));
        EXPECT_EQ(values_of(light_call(rec, 1, GL_POSITION)), args({1, 2, 3, 1}));
        EXPECT_EQ(values_of(light_call(rec, 1, GL_LINEAR_ATTENUATION)), args({0.5}));
        EXPECT_EQ(values_of(light_call(rec, 1, GL_QUADRATIC_ATTENUATION)), args({0.25}));
        EXPECT_EQ(values_of(light_call(rec, 2, GL_SPOT_DIRECTION)), args({0, 0, -1}));
        // The next line dereferences the result, so a missing call has to leave the walk here.
        ASSERT_NE(light_call(rec, 2, GL_SPOT_CUTOFF), nullptr);
        EXPECT_NEAR(light_call(rec, 2, GL_SPOT_CUTOFF)->arg(2), 45.0, 1e-4);
        EXPECT_EQ(values_of(light_call(rec, 2, GL_SPOT_EXPONENT)),
                  args({spot_falloff_exponent(pi / 8, pi / 4)}));
        // Intensity scales the highlight as it does the diffuse term.
        for (int light = 0; light < 3; ++light)
            EXPECT_EQ(values_of(light_call(rec, light, GL_SPECULAR)),
                      values_of(light_call(rec, light, GL_DIFFUSE)));
        // Seven common parameter calls plus cutoff and exponent make 9 for each of the first two
        // lights, and the spot direction makes 10 for the third. The total also shows that no
        // parameter call went to another light; glEnable is not counted.
        EXPECT_EQ(rec.count("glLightfv") + rec.count("glLightf"), 9u + 9u + 10u);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    };
    v.redraw();
}

TEST_F(LightFrame, ANinthLightIsIgnored) {
    b.walk = [&](zendra::viewer& vw) {
        for (int i = 0; i < 8; ++i) add_point_light(vw);
        for (int i = 0; i < 8; ++i) EXPECT_TRUE(glIsEnabled(light(i))) << i;
        // Recording starts once all eight slots are taken, so an empty record means that the two
        // extra lights made no recorded GL call at all.
        gl_recorder rec;
        EXPECT_EQ(vw.insert_dir_light(0, 1, color(1, 1, 1), vec3f(0, 0, -1)), 0);
        vw.insert_spot_light(0, vec3f(1, 0, 0), 0, color(1, 1, 1), 1, vec3f(0, 0, -1), 1,
                             vec3f(0, 0, 0), 1);
        EXPECT_TRUE(rec.calls().empty());
        // All eight lights were point lights, so a slot of any other kind would mean that an extra
        // light had displaced one of them.
        for (const auto& slot : v.lights) EXPECT_EQ(slot.kind, test_viewer::light_positional);
    };
    v.redraw();
}

TEST_F(LightFrame, FreedSlotsAreReusedLowestFirst) {
    b.walk = [&](zendra::viewer& vw) {
        vw.begin_object("a", false);
        vw.insert_dir_light(0, 1, color(1, 1, 1), vec3f(0, 0, -1));  // slot 0
        add_point_light(vw);                                          // slot 1
        vw.insert_dir_light(0, 1, color(1, 1, 1), vec3f(1, 0, 0));   // slot 2
        // Closing the object ends only its directional lights; the point light in slot 1 stays on,
        // leaving a gap on either side of it.
        vw.end_object();                                             // frees 0 and 2
        EXPECT_FALSE(glIsEnabled(light(0)));
        EXPECT_TRUE(glIsEnabled(light(1)));
        EXPECT_FALSE(glIsEnabled(light(2)));
        gl_recorder rec;
        add_point_light(vw);
        add_point_light(vw);
        add_point_light(vw);
        const auto enables = rec.named("glEnable");
        // Stops before the indexing below if there are fewer calls. The expected order 0, 2, 3
        // shows the gaps being filled before an unused slot is taken.
        ASSERT_EQ(enables.size(), 3u);
        EXPECT_EQ(enables[0].arg(0), light(0));
        EXPECT_EQ(enables[1].arg(0), light(2));
        EXPECT_EQ(enables[2].arg(0), light(3));
    };
    v.redraw();
}

// Which of the two lights is on after each step of a walk: a light placed
// at depth 2 survives its child and goes off with its own object; a light
// outside every object stays on until the frame ends.
TEST_F(LightFrame, DirectionalLightsAreScopedToTheirObject) {
    // The steps build on one another: each acts on the lights and open objects left by those
    // before it, so their order matters and every begin_object needs its end_object later in the
    // table. The actions are plain function pointers, so their lambdas cannot capture anything.
    struct step {
        const char* what;
        void (*act)(zendra::viewer&);
        bool outer_on;  // inserted outside every object (slot 0)
        bool inner_on;  // inserted at depth 2 (slot 1)
    };
    static const step steps[] = {
        {"light outside objects", [](zendra::viewer& vw) {
             vw.insert_dir_light(0, 1, color(1, 1, 1), vec3f(0, -1, 0)); }, true, false},
        {"open depth 1", [](zendra::viewer& vw) { vw.begin_object("1", false); }, true, false},
        {"open depth 2", [](zendra::viewer& vw) { vw.begin_object("2", false); }, true, false},
        {"light at depth 2", [](zendra::viewer& vw) {
             vw.insert_dir_light(0, 1, color(1, 1, 1), vec3f(0, 0, -1)); }, true, true},
        {"open child", [](zendra::viewer& vw) { vw.begin_object("3", false); }, true, true},
        {"close child", [](zendra::viewer& vw) { vw.end_object(); }, true, true},
        {"second child", [](zendra::viewer& vw) {
             vw.begin_object("3b", false);
             vw.end_object(); }, true, true},
        {"close depth 2", [](zendra::viewer& vw) { vw.end_object(); }, true, false},
        {"close depth 1", [](zendra::viewer& vw) { vw.end_object(); }, true, false},
        {"another object", [](zendra::viewer& vw) {
             vw.begin_object("x", false);
             vw.end_object(); }, true, false},
    };
    b.walk = [&](zendra::viewer& vw) {
        for (const step& s : steps) {
            s.act(vw);
            EXPECT_EQ(bool(glIsEnabled(light(0))), s.outer_on) << s.what;
            EXPECT_EQ(bool(glIsEnabled(light(1))), s.inner_on) << s.what;
            // The viewer's slot table is checked beside the GL state, since a light switched off
            // in OpenGL but still held in the table would keep its slot from being reused.
            EXPECT_EQ(v.lights[1].kind == test_viewer::light_directional, s.inner_on) << s.what;
        }
    };
    v.redraw();
    // A second frame with a walk that inserts nothing shows that the light outside every object
    // did not carry over.
    b.walk = [&](zendra::viewer&) { EXPECT_FALSE(glIsEnabled(light(0))) << "next frame"; };
    v.redraw();
}

// The light's position goes through the model-view matrix of its object.
TEST_F(LightFrame, PositionIsTakenInTheObjectsCoordinates) {
    b.walk = [&](zendra::viewer& vw) {
        vw.begin_object("moved", false);
        vw.transform(zendra::mat4f::translation(vec3f(10, 0, 0)));
        vw.insert_point_light(0, vec3f(1, 0, 0), color(1, 1, 1), 1, vec3f(1, 2, 3), 1);
        float position[4] = {};
        // OpenGL transforms a light position by the model-view matrix current when it is set and
        // returns the transformed value, so x reads 1 + 10 = 11 while y and z are unchanged. The
        // query comes before end_object, with the object still open.
        glGetLightfv(light(0), GL_POSITION, position);
        EXPECT_EQ(position[0], 11.0f);
        EXPECT_EQ(position[1], 2.0f);
        EXPECT_EQ(position[2], 3.0f);
        EXPECT_EQ(position[3], 1.0f);
        vw.end_object();
    };
    v.redraw();
}

// A spot cone of pi/2, rounded up in float, must still reach OpenGL and
// not leave the cutoff of the light that held the slot before.
TEST_F(LightFrame, WidestSpotConeReachesOpenGL) {
    // The order matters: the first frame leaves a cutoff of 45 in slot 0, so if OpenGL refused the
    // second cone, the query would read 45 instead of 90.
    const float cones[] = {pi / 4, pi / 2};
    for (float cone : cones) {
        b.walk = [&](zendra::viewer& vw) {
            vw.insert_spot_light(0, vec3f(1, 0, 0), 0.1f, color(1, 1, 1), cone, vec3f(0, 0, -1),
                                 1, vec3f(0, 0, 0), 1);
            float cutoff = 0;
            glGetLightfv(light(0), GL_SPOT_CUTOFF, &cutoff);
            EXPECT_NEAR(cutoff, cone * 180.0f / pi, 1e-3f);
            // A cutoff even slightly above 90 would raise GL_INVALID_VALUE, which the tolerance on
            // the angle alone could not reveal.
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        };
        v.redraw();
    }
}

}  // namespace
