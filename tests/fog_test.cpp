// Fog: the calls that set it up, and how it darkens the frame it is set in
// and no other.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "appearance/fog.h"
#include "core/gl.h"
#include "support/gl_recorder.h"
#include "support/test_viewer.h"

namespace {

using zendra::color;
using zendra::mat4f;
using zendra::rotation;
using zendra::vec3f;
using zendra::test::gl_call;
using zendra::test::gl_recorder;
using zendra::test::lambda_browser;
using zendra::test::test_viewer;

TEST(FogCalls, OnlyTheExactExponentialNameGivesExponentialFog) {
    test_viewer v(8, 8);
    const struct {
        const char* fogType;
        bool exponential;
    } cases[] = {
        {"LINEAR", false},       {"EXPONENTIAL", true},    {"exponential", false},
        {"Exponential", false},  {"EXPONENTIAL ", false},  {"EXPONENTIALLY", false},
        {"EXPONENTIA", false},   {"", false},              {nullptr, false},
    };
    for (const auto& c : cases) {
        const char* label = c.fogType ? c.fogType : "(null)";
        for (float range : {0.0f, 25.0f, -3.0f}) {
            gl_recorder rec;
            v.set_fog(color(0.25f, 0.5f, 0.75f), range, c.fogType);
            const zendra::gl::fog_span span = zendra::gl::fog_span_for(range, c.exponential);
            const std::vector<gl_call> expected = {
                {"glEnable", {GL_FOG}},
                {"glFogf", {GL_FOG_START, span.start}},
                {"glFogf", {GL_FOG_END, span.end}},
                {"glFogi", {GL_FOG_MODE, GL_LINEAR}},
                {"glFogfv", {GL_FOG_COLOR, 0.25, 0.5, 0.75, 1}},
            };
            ASSERT_EQ(rec.calls().size(), expected.size()) << label;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(rec.calls()[i].name, expected[i].name) << label << ", call " << i;
                EXPECT_EQ(rec.calls()[i].args, expected[i].args) << label << ", call " << i;
            }
        }
    }
}

// A white unlit box near the eye on the left and one far away on the
// right, seen down -z from the origin.
class FoggedBoxes : public testing::Test {
protected:
    static constexpr int side = 64;
    static constexpr int near_x = 16, far_x = 47, row = side / 2;

    test_viewer v{side, side};
    lambda_browser b;

    void SetUp() override { b.attach(&v); }

    // Draws a frame; `fog` is called after the viewpoint when given.
    void draw(const std::function<void(zendra::viewer&)>& fog) {
        b.walk = [&](zendra::viewer& vw) {
            vw.insert_background({}, {}, {}, {color(0, 0, 0)}, {}, {}, {}, {}, {}, {});
            vw.set_viewpoint(vec3f(0, 0, 0), rotation(), 0.785398f, 0.25f, 0);
            if (fog) fog(vw);
            vw.enable_lighting(false);
            vw.set_material_mode(0, false);
            vw.set_color(color(1, 1, 1));
            box_at(vw, vec3f(-0.6f, 0, -3), 0.5f);
            box_at(vw, vec3f(3, 0, -15), 2);
        };
        v.redraw();
    }

    static void box_at(zendra::viewer& vw, const vec3f& where, float size) {
        vw.begin_object("box");
        vw.transform(mat4f::translation(where));
        vw.insert_box(vec3f(size, size, size));
        vw.end_object();
    }

    int near_red() const { return v.pixel(near_x, row)[0]; }
    int far_red() const { return v.pixel(far_x, row)[0]; }
};

TEST_F(FoggedBoxes, WithoutFogBothAreWhite) {
    draw(nullptr);
    EXPECT_EQ(near_red(), 255);
    EXPECT_EQ(far_red(), 255);
    EXPECT_EQ(v.pixel(2, 2)[0], 0);  // background between them
}

TEST_F(FoggedBoxes, LinearBlackFogDarkensTheFarBoxMore) {
    draw([](zendra::viewer& vw) { vw.set_fog(color(0, 0, 0), 20, "LINEAR"); });
    // Linear from the eye to 20: the near face at 2.75 keeps about 86 %, the
    // far one at 14 about 30 %.
    EXPECT_NEAR(near_red(), 220, 6);
    EXPECT_NEAR(far_red(), 76, 6);
}

TEST_F(FoggedBoxes, FogColourIsWhatFadesIn) {
    draw([](zendra::viewer& vw) { vw.set_fog(color(1, 0, 0), 20, "LINEAR"); });
    const auto far = v.pixel(far_x, row);
    EXPECT_EQ(far[0], 255);
    EXPECT_NEAR(far[1], 76, 6);
    EXPECT_NEAR(far[2], 76, 6);
}

// Exponential fog as VRML97 computes it: exp(-d / (r - d)) of the colour
// is left at distance d of the range r.
TEST_F(FoggedBoxes, ExponentialFogThicknessFollowsTheVisibilityRange) {
    // The near face at 2.75, the far one at 14.
    for (float range : {20.0f, 40.0f, 200.0f}) {
        draw([&](zendra::viewer& vw) { vw.set_fog(color(0, 0, 0), range, "EXPONENTIAL"); });
        auto left = [&](float d) { return 255.0 * std::exp(-d / (range - d)); };
        EXPECT_NEAR(near_red(), left(2.75f), 5) << "range " << range;
        EXPECT_NEAR(far_red(), left(14.0f), 5) << "range " << range;
    }
}

// The fog share at measured shares of the range, within a few levels of
// an eight-bit channel wherever fog is partial.
TEST(FogSpan, FollowsVrmlsEquationsAcrossTheRange) {
    const float range = 20.0f;
    for (bool exponential : {false, true}) {
        const zendra::gl::fog_span span = zendra::gl::fog_span_for(range, exponential);
        for (float share = 0.1f; share <= 0.751f; share += 0.05f) {
            const float d = share * range;
            const double vrml = exponential ? 1 - std::exp(-d / (range - d)) : d / range;
            const double gl = std::clamp((d - span.start) / (span.end - span.start), 0.0f, 1.0f);
            EXPECT_NEAR(255 * gl, 255 * vrml, 4.0) << (exponential ? "exponential" : "linear")
                                                    << " at " << share;
        }
        if (!exponential) {
            EXPECT_EQ(span.start, 0.0f);
            EXPECT_EQ(span.end, range);
        }
    }
}

TEST_F(FoggedBoxes, TheFrameAfterAFoggedOneIsClear) {
    draw([](zendra::viewer& vw) { vw.set_fog(color(0, 0, 0), 20, "LINEAR"); });
    ASSERT_LT(far_red(), 200);
    draw(nullptr);
    EXPECT_EQ(near_red(), 255);
    EXPECT_EQ(far_red(), 255);
}

}  // namespace
