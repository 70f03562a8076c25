// The interpolators: their arithmetic on plain values (spans of keys, HSV,
// great circles, the shorter rotation), then each of the six in a world,
// driven by set_fraction and watched through value_changed.
#include <gtest/gtest.h>

#include <cmath>

#include "events/interpolation.h"
#include "support/event_probe.h"

namespace {

using namespace zendra::events;
using zendra::color;
using zendra::rotation;
using zendra::vec3f;
using zendra::test::event_world;

constexpr float pi = 3.14159265358979f;

TEST(InterpolationArithmetic, FractionsFindTheirSpanOfKeys) {
    struct span_case {
        std::vector<float> keys;
        float fraction;
        std::size_t from, to;
        float t;
    };
    const float nan = std::nanf("");
    const span_case cases[] = {
        {{0, 1}, 0.25f, 0, 1, 0.25f},
        {{0, 1}, -3, 0, 0, 0},           // before the first key: the first value
        {{0, 1}, 7, 1, 1, 0},            // after the last: the last value
        {{0, 0.5f, 1}, 0.75f, 1, 2, 0.5f},
        {{0.5f}, 0.9f, 0, 0, 0},         // one key: one value throughout
        {{0, 0.5f, 0.5f, 1}, 0.5f, 2, 3, 0},    // a repeated key steps: the later value at it
        {{0, 0.5f, 0.5f, 1}, 0.49f, 0, 1, 0.98f},
        {{0, 1}, nan, 0, 0, 0},
        {{1, 0, 0.5f}, 0.7f, 0, 0, 0},   // out of order: some span, inside the keys
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keys) + " at " + std::to_string(c.fraction));
        const key_span s = find_span(c.keys, c.fraction);
        EXPECT_LT(s.from, c.keys.size());
        EXPECT_LT(s.to, c.keys.size());
        EXPECT_GE(s.t, 0.0f);
        EXPECT_LE(s.t, 1.0f);
        if (c.keys.front() > c.keys.back()) continue;
        EXPECT_EQ(s.from, c.from);
        EXPECT_EQ(s.to, c.to);
        EXPECT_NEAR(s.t, c.t, 1e-5);
    }
}

void expect_color(const color& a, const color& b) {
    EXPECT_NEAR(a.r, b.r, 1e-4);
    EXPECT_NEAR(a.g, b.g, 1e-4);
    EXPECT_NEAR(a.b, b.b, 1e-4);
}

TEST(InterpolationArithmetic, ColoursBlendInHueSaturationAndValue) {
    struct colour_case {
        color a, b;
        float t;
        color expected;
    };
    const colour_case cases[] = {
        // Red to green passes through yellow (RGB would give dark olive).
        {{1, 0, 0}, {0, 1, 0}, 0.5f, {1, 1, 0}},
        // Red to blue the shorter way round the hue circle: through magenta.
        {{1, 0, 0}, {0, 0, 1}, 0.5f, {1, 0, 1}},
        // A grey takes the other end's hue: only saturation and value change.
        {{0.5f, 0.5f, 0.5f}, {1, 0, 0}, 0.5f, {0.75f, 0.375f, 0.375f}},
        {{0, 0, 0}, {0, 0, 0}, 0.3f, {0, 0, 0}},
        {{0.2f, 0.4f, 0.6f}, {0.2f, 0.4f, 0.6f}, 0.7f, {0.2f, 0.4f, 0.6f}},
    };
    for (const auto& c : cases) expect_color(blend_hsv(c.a, c.b, c.t), c.expected);
    // Round trips through HSV.
    for (const color& c : {color(1, 0.5f, 0), color(0.1f, 0.2f, 0.9f), color(0.3f, 0.3f, 0.3f)})
        expect_color(from_hsv(to_hsv(c)), c);
}

TEST(InterpolationArithmetic, NormalsFollowTheGreatCircleAndRotationsTheShorterWay) {
    const vec3f mid = blend_normal(vec3f(1, 0, 0), vec3f(0, 1, 0), 0.5f);
    EXPECT_NEAR(mid.x, std::sqrt(0.5f), 1e-5);
    EXPECT_NEAR(mid.y, std::sqrt(0.5f), 1e-5);
    const vec3f third = blend_normal(vec3f(2, 0, 0), vec3f(0, 0, 5), 1.0f / 3);  // unnormalised ends
    EXPECT_NEAR(third.x, std::cos(pi / 6), 1e-5);
    EXPECT_NEAR(third.z, std::sin(pi / 6), 1e-5);
    EXPECT_NEAR(blend_normal(vec3f(0, 1, 0), vec3f(0, 1, 0), 0.4f).y, 1.0f, 1e-6);

    struct rotation_case {
        rotation a, b;
        float t;
        float angle_about_y;  // the expected rotation, about +y
    };
    const rotation_case cases[] = {
        {{0, 1, 0, 0}, {0, 1, 0, pi / 2}, 0.5f, pi / 4},
        // 350 degrees one way is 10 the other: halfway is -5 degrees, not 175.
        {{0, 1, 0, 0}, {0, 1, 0, 350 * pi / 180}, 0.5f, -5 * pi / 180},
        // The same orientation written with the axis and angle negated.
        {{0, -1, 0, -pi / 3}, {0, 1, 0, pi / 3}, 0.5f, pi / 3},
        {{0, 1, 0, 0.2f}, {0, 1, 0, 0.2f}, 0.9f, 0.2f},
    };
    for (const auto& c : cases) {
        const rotation r = blend_rotation(c.a, c.b, c.t);
        // Compare as signed angles about +y.
        const float signed_angle = r.y >= 0 ? r.angle : -r.angle;
        EXPECT_NEAR(std::fabs(r.y), c.angle_about_y == 0 ? std::fabs(r.y) : 1.0f, 1e-4);
        EXPECT_NEAR(std::remainder(signed_angle - c.angle_about_y, 2 * pi), 0.0f, 1e-4);
    }
    // A zero axis is taken as +z, not a division by zero.
    const rotation z = blend_rotation(rotation(0, 0, 0, 1), rotation(0, 0, 1, 0), 0.5f);
    EXPECT_FALSE(std::isnan(z.angle));
    EXPECT_NEAR(z.angle, 0.5f, 1e-4);
}

// One interpolator I of each kind, driven by set_fraction, value_changed
// routed to a probe.
TEST(Interpolators, EachKindSendsItsBlendedValue) {
    event_world w(
        "DEF S ScalarInterpolator { key [0 0.5 1] keyValue [0 10 0] }\n"
        "DEF P PositionInterpolator { key [0 1] keyValue [0 0 0, 4 -2 8] }\n"
        "DEF K ColorInterpolator { key [0 1] keyValue [1 0 0, 0 1 0] }\n"
        "DEF O OrientationInterpolator { key [0 1] keyValue [0 0 1 0, 0 0 1 3] }\n"
        "DEF C CoordinateInterpolator { key [0 1] keyValue [0 0 0, 1 1 1, 2 0 0, 3 3 3] }\n"
        "DEF N NormalInterpolator { key [0 1] keyValue [1 0 0, 0 1 0] }\n");
    ASSERT_TRUE(w.messages.empty()) << w.messages.front();
    auto s = w.probe("S", "value_changed");
    auto p = w.probe("P", "value_changed");
    auto k = w.probe("K", "value_changed");
    auto o = w.probe("O", "value_changed");
    auto c = w.probe("C", "value_changed");
    auto n = w.probe("N", "value_changed");
    w.b.update(0);
    // Before any fraction, value_changed reads as the first key's value.
    EXPECT_EQ(w.named("K").get<color>("value_changed"), color(1, 0, 0));
    EXPECT_EQ(w.named("C").get<std::vector<vec3f>>("value_changed"),
              (std::vector<vec3f>{vec3f(0, 0, 0), vec3f(1, 1, 1)}));
    auto& m = w.model();
    for (const char* name : {"S", "P", "K", "O", "C", "N"}) m.post(w.named(name), "set_fraction", 0.75f);
    EXPECT_NEAR(s->last<float>("sffloat"), 5.0f, 1e-5);
    EXPECT_EQ(p->last<vec3f>("sfvec3f"), vec3f(3, -1.5f, 6));
    const color hue = k->last<color>("sfcolor");
    EXPECT_NEAR(hue.g, 1.0f, 1e-5);  // 3/4 of the way from red to green: yellow-green
    EXPECT_NEAR(hue.r, 0.5f, 1e-5);
    EXPECT_NEAR(o->last<rotation>("sfrotation").angle, 2.25f, 1e-4);
    const auto coords = c->last<std::vector<vec3f>>("mfvec3f");
    ASSERT_EQ(coords.size(), 2u);
    EXPECT_EQ(coords[0], vec3f(1.5f, 0, 0));
    EXPECT_EQ(coords[1], vec3f(2.5f, 2.5f, 2.5f));
    const auto normals = n->last<std::vector<vec3f>>("mfvec3f");
    ASSERT_EQ(normals.size(), 1u);
    EXPECT_NEAR(normals[0].x, std::cos(0.75f * pi / 2), 1e-5);
    EXPECT_NEAR(normals[0].length(), 1.0f, 1e-5);

    // Outside the keys: the end values (a later timestamp: each eventOut
    // sends once per timestamp).
    w.b.update(1);
    m.post(w.named("S"), "set_fraction", -1.0f);
    m.post(w.named("P"), "set_fraction", 2.0f);
    EXPECT_EQ(s->last<float>("sffloat"), 0.0f);
    EXPECT_EQ(p->last<vec3f>("sfvec3f"), vec3f(4, -2, 8));
    // key and keyValue are exposedFields: new keys take effect at once.
    w.b.update(2);
    m.post(w.named("S"), "set_keyValue", std::vector<float>{1, 2, 3});
    m.post(w.named("S"), "set_fraction", 0.25f);
    EXPECT_NEAR(s->last<float>("sffloat"), 1.5f, 1e-6);
}

TEST(Interpolators, KeysThatDoNotFitTheirValuesAreReportedAndDoNothing) {
    event_world w(
        "DEF A ScalarInterpolator { key [0 1] keyValue [1 2 3] }\n"
        "DEF B CoordinateInterpolator { key [0 1] keyValue [0 0 0, 1 1 1, 2 2 2] }\n"
        "DEF C PositionInterpolator { key [0 1] }\n"
        "DEF D OrientationInterpolator { }\n"
        "DEF E ColorInterpolator { key [0 1] keyValue [1 0 0, 0 1 0] }\n");
    EXPECT_TRUE(w.said("events.wrl:2:")) << "the ScalarInterpolator, where it is written";
    EXPECT_TRUE(w.said("events.wrl:3:"));
    EXPECT_TRUE(w.said("events.wrl:4:"));
    EXPECT_FALSE(w.said("events.wrl:5:")) << "an empty interpolator is no mistake";
    EXPECT_FALSE(w.said("events.wrl:6:"));
    std::vector<std::shared_ptr<zendra::test::probe_behaviour>> probes;
    for (const char* name : {"A", "B", "C", "D"}) probes.push_back(w.probe(name, "value_changed"));
    auto e = w.probe("E", "value_changed");
    w.b.update(0);
    for (const char* name : {"A", "B", "C", "D", "E"})
        w.model().post(w.named(name), "set_fraction", 0.5f);
    for (const auto& p : probes) EXPECT_TRUE(p->events.empty());
    EXPECT_EQ(e->events.size(), 1u);
}

TEST(Interpolators, AMillionKeysCostOneSearch) {
    event_world w("DEF S ScalarInterpolator {}\n");
    auto s = w.probe("S", "value_changed");
    std::vector<float> keys(1000000), values(1000000);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i] = float(i) / float(keys.size());
        values[i] = float(i);
    }
    w.b.update(0);
    w.model().post(w.named("S"), "set_key", keys);
    w.model().post(w.named("S"), "set_keyValue", values);
    for (int i = 1; i <= 1000; ++i) {
        w.b.update(i);
        w.model().post(w.named("S"), "set_fraction", 0.5f);
    }
    EXPECT_EQ(s->events.size(), 1000u);
    EXPECT_NEAR(s->last<float>("sffloat"), 500000.0f, 1.0f);
}

}  // namespace
