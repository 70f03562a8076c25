// The event model through the reader and the browser: routes and their
// type checks, exposedFields, fan-out and fan-in, one send per eventOut and
// timestamp (loops), PROTO interfaces, the outside interface that Script
// nodes and sensors use, runaway cascades, and changes reaching the walk.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>

#include "host_recording_viewer.h"
#include "support/event_probe.h"

namespace {

using zendra::field_data;
using zendra::node;
using zendra::node_ptr;
using zendra::vec3f;
using zendra::test::event_world;
using zendra::test::probe_behaviour;

// A clock from 0 to 1 over 1 s driving a position from x = 0 to x = 10.
const char* const driven_box =
    "DEF T Transform { children Shape { geometry Box {} } }\n"
    "DEF C TimeSensor { loop TRUE }\n"
    "DEF P PositionInterpolator { key [0 1] keyValue [0 0 0, 10 0 0] }\n"
    "ROUTE C.fraction_changed TO P.set_fraction\n"
    "ROUTE P.value_changed TO T.set_translation\n";

TEST(EventCascade, ClockInterpolatorAndTransformFollowTheWorldTime) {
    event_world w(driven_box);
    ASSERT_TRUE(w.world);
    auto seen = w.probe("T", "translation_changed");
    struct step {
        double t;
        float x;
    };
    for (const step s : {step{0.0, 0.0f}, {0.25, 2.5f}, {0.5, 5.0f}, {1.0, 10.0f}, {1.75, 7.5f}}) {
        w.b.update(s.t);
        EXPECT_NEAR(w.named("T").get<vec3f>("translation").x, s.x, 1e-4) << "t=" << s.t;
        // The exposedField sends what it stored, with the tick's timestamp.
        ASSERT_FALSE(seen->events.empty());
        EXPECT_NEAR(std::get<vec3f>(seen->events.back().value).x, s.x, 1e-4);
        EXPECT_EQ(seen->events.back().timestamp, s.t);
    }
    EXPECT_TRUE(w.messages.empty()) << w.messages.front();
}

TEST(EventCascade, FanOutAndFanInDeliverEveryEvent) {
    event_world w(
        "DEF A Transform {} DEF B Transform {} DEF Z Transform {}\n"
        "DEF C TimeSensor { loop TRUE }\n"
        "DEF P PositionInterpolator { key [0 1] keyValue [0 0 0, 1 0 0] }\n"
        "DEF Q PositionInterpolator { key [0 1] keyValue [0 0 0, 0 2 0] }\n"
        "ROUTE C.fraction_changed TO P.set_fraction\n"
        "ROUTE C.fraction_changed TO Q.set_fraction\n"
        "ROUTE P.value_changed TO A.set_translation\n"
        "ROUTE P.value_changed TO B.set_translation\n"
        "ROUTE P.value_changed TO Z.set_translation\n"
        "ROUTE Q.value_changed TO Z.set_translation\n");
    auto into_z = w.probe("Z", "translation_changed");
    w.b.update(0.0);
    w.b.update(0.5);
    EXPECT_NEAR(w.named("A").get<vec3f>("translation").x, 0.5f, 1e-5);
    EXPECT_NEAR(w.named("B").get<vec3f>("translation").x, 0.5f, 1e-5);
    // Z hears both at one timestamp; it stores both, but sends only once.
    const vec3f z = w.named("Z").get<vec3f>("translation");
    EXPECT_TRUE(std::fabs(z.x - 0.5f) < 1e-5 || std::fabs(z.y - 1.0f) < 1e-5);
    int at_half = 0;
    for (const auto& e : into_z->events) at_half += e.timestamp == 0.5;
    EXPECT_EQ(at_half, 1);
}

TEST(EventCascade, ALoopOfRoutesEndsWithOneSendPerEventOut) {
    event_world w(
        "DEF A Transform {} DEF B Transform {}\n"
        "ROUTE A.translation_changed TO B.set_translation\n"
        "ROUTE B.translation_changed TO A.set_translation\n"
        "ROUTE A.translation_changed TO A.set_translation\n");
    auto from_a = w.probe("A", "translation_changed");
    auto from_b = w.probe("B", "translation");
    w.b.update(1.0);
    auto& m = w.model();
    ASSERT_TRUE(m.post(w.named("A"), "set_translation", vec3f(3, 0, 0)));
    EXPECT_EQ(w.named("B").get<vec3f>("translation"), vec3f(3, 0, 0));
    EXPECT_EQ(from_a->events.size(), 1u);
    EXPECT_EQ(from_b->events.size(), 1u);
    // At a later timestamp the loop runs once more, and stops again.
    w.b.update(2.0);
    m.post(w.named("B"), "translation", field_data(vec3f(0, 4, 0)));
    EXPECT_EQ(w.named("A").get<vec3f>("translation"), vec3f(0, 4, 0));
    EXPECT_EQ(from_a->events.size(), 2u);
    EXPECT_EQ(from_b->events.size(), 2u);
}

TEST(EventCascade, BadRoutesAreWarnedAboutWhereTheyAreWrittenAndTheRestRuns) {
    event_world w(std::string(driven_box) +
                  "ROUTE C.fraction_changed TO T.set_translation\n"  // SFFloat to SFVec3f
                  "ROUTE Nobody.fraction_changed TO P.set_fraction\n"
                  "ROUTE C.nothing TO P.set_fraction\n"
                  "ROUTE C.set_startTime TO C.set_stopTime\n");  // from an eventIn
    ASSERT_TRUE(w.world);
    EXPECT_TRUE(w.said("events.wrl:7:")) << "the mismatched route";
    EXPECT_TRUE(w.said("events.wrl:8:") && w.said("Nobody"));
    EXPECT_TRUE(w.said("events.wrl:9:") && w.said("nothing"));
    EXPECT_TRUE(w.said("events.wrl:10:") && w.said("set_startTime"));
    w.b.update(0.0);
    w.b.update(0.5);
    EXPECT_NEAR(w.named("T").get<vec3f>("translation").x, 5.0f, 1e-4);
}

TEST(EventCascade, ProtoInterfacesCarryEventsInAndOutThroughIs) {
    event_world w(
        "PROTO Mover [ eventIn SFFloat set_fraction exposedField SFVec3f where 0 0 0\n"
        "              eventOut SFVec3f moved ] {\n"
        "  Transform { translation IS where children Shape { geometry Box {} } }\n"
        "  DEF I PositionInterpolator { key [0 1] keyValue [0 0 0, 0 0 6]\n"
        "                               set_fraction IS set_fraction value_changed IS moved }\n"
        "}\n"
        "DEF M Mover {}\n"
        "DEF Other Transform {}\n"
        "DEF C TimeSensor { loop TRUE cycleInterval 2 }\n"
        "ROUTE C.fraction_changed TO M.set_fraction\n"
        "ROUTE M.moved TO M.set_where\n"
        "ROUTE M.where_changed TO Other.set_translation\n");
    ASSERT_TRUE(w.world) << w.messages.front();
    EXPECT_TRUE(w.messages.empty()) << w.messages.front();
    w.b.update(0.0);
    w.b.update(1.0);
    // The instance's first node is the Transform; "where" is its translation.
    EXPECT_NEAR(w.named("M").get<vec3f>("translation").z, 3.0f, 1e-4);
    EXPECT_NEAR(w.named("Other").get<vec3f>("translation").z, 3.0f, 1e-4);
}

TEST(EventCascade, OutsideComponentsReceiveSendAndHearTheEndOfEachCascade) {
    event_world w(
        "DEF A Transform {}\n"
        "DEF C TimeSensor { loop TRUE }\n");
    auto& m = w.model();
    // A Script-like behaviour: it takes fractions and, at the end of each
    // cascade, moves A to x = the last fraction, by posting to A's eventIn.
    auto script = std::make_shared<probe_behaviour>();
    node_ptr script_node = zendra::make_node(zendra::test::probe_type());
    m.attach(script_node, script);
    ASSERT_TRUE(m.add_route(w.named_ptr("C"), "fraction_changed", script_node, "sffloat"));
    ASSERT_TRUE(m.add_route(script_node, "out", w.named_ptr("C"), "set_cycleInterval") == false);
    std::string why;
    EXPECT_FALSE(m.add_route(w.named_ptr("C"), "fraction_changed", w.named_ptr("A"),
                             "set_translation", &why));
    EXPECT_NE(why.find("SFFloat"), std::string::npos) << why;
    EXPECT_FALSE(m.add_route(w.named_ptr("C"), "nothing", w.named_ptr("A"), "set_translation", &why));
    EXPECT_NE(why.find("nothing"), std::string::npos) << why;

    struct done_hook : probe_behaviour {};
    script->on_event = [&](zendra::events::event_model& model, node& self, const auto& e) {
        // (b) an eventOut of the script itself, and (d) another node's eventIn.
        EXPECT_TRUE(model.send(self, "out", std::get<float>(e.value)));
        EXPECT_FALSE(model.send(self, "out", 0.0f)) << "a second send at one timestamp";
        EXPECT_TRUE(model.post(w.named("A"), "set_translation",
                               vec3f(std::get<float>(e.value), 0, 0)));
        EXPECT_FALSE(model.post(w.named("A"), "set_translation", 1.0f)) << "a value of another type";
        const field_data* read = zendra::events::event_model::read(w.named("C"), "cycleInterval");
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(std::get<double>(*read), 1.0);
        EXPECT_EQ(zendra::events::event_model::read(w.named("C"), "set_startTime"), nullptr);
    };
    w.b.update(10.0);
    w.b.update(10.25);
    EXPECT_EQ(script->values<float>("sffloat").size(), 2u);
    EXPECT_NEAR(w.named("A").get<vec3f>("translation").x, 0.25f, 1e-5);
    EXPECT_EQ(script->cascades_done, (std::vector<double>{10.0, 10.25}));
    // A route removed carries nothing more.
    m.remove_route(w.named("C"), "fraction_changed", *script_node, "sffloat");
    w.b.update(10.5);
    EXPECT_EQ(script->values<float>("sffloat").size(), 2u);
}

TEST(EventCascade, ACascadeThatNeverSettlesIsCutShortWithAWarning) {
    event_world w("DEF A Transform {}\n");
    auto& m = w.model();
    auto echo = std::make_shared<probe_behaviour>();
    node_ptr n = zendra::make_node(zendra::test::probe_type());
    m.attach(n, echo);
    // Every event it takes, it posts to itself again: no eventOut, so the
    // once-per-timestamp rule cannot stop it.
    echo->on_event = [&](zendra::events::event_model& model, node& self, const auto&) {
        model.post(self, "sffloat", 1.0f);
    };
    // A small limit keeps the test quick; the default is the same check.
    constexpr std::size_t limit = 5000;
    m.set_cascade_limit(limit);
    w.b.update(1.0);
    m.post(*n, "sffloat", 1.0f);
    EXPECT_EQ(echo->events.size(), limit);
    EXPECT_TRUE(w.said("did not settle"));
    echo->events.clear();
    echo->on_event = nullptr;
    // The next cascade runs normally.
    w.b.update(2.0);
    m.post(*n, "sffloat", 2.0f);
    EXPECT_EQ(echo->events.size(), 1u);

    // With messages silenced, the warning goes nowhere, not to std::clog.
    std::ostringstream clog_text;
    std::streambuf* const old_clog = std::clog.rdbuf(clog_text.rdbuf());
    w.b.on_diagnostic({});
    echo->on_event = [&](zendra::events::event_model& model, node& self, const auto&) {
        model.post(self, "sffloat", 1.0f);
    };
    w.b.update(3.0);
    m.post(*n, "sffloat", 1.0f);
    std::clog.rdbuf(old_clog);
    EXPECT_EQ(clog_text.str(), "");
}

TEST(EventCascade, EventInsOfBuiltInNodesDoWhatTheirNodesSay) {
    event_world w(
        "DEF G Group { children [ DEF K Shape { geometry Box {} } ] }\n"
        "DEF S Switch { whichChoice 0 choice [ Shape { geometry Box {} } Shape { geometry Sphere {} } ] }\n"
        "DEF V1 Viewpoint { position 0 0 10 } DEF V2 Viewpoint { position 0 0 20 }\n"
        "DEF B1 Background {} DEF B2 Background {} DEF F1 Fog {} DEF F2 Fog {}\n"
        "DEF F IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } coordIndex [0 1 2] }\n");
    auto bound = w.probe("V2", "isBound");
    auto& m = w.model();
    w.b.update(1.0);
    auto extra = zendra::make_node("Shape");
    m.post(w.named("G"), "addChildren", std::vector<node_ptr>{extra});
    m.post(w.named("G"), "addChildren", std::vector<node_ptr>{extra});  // already there
    EXPECT_EQ(w.named("G").get<std::vector<node_ptr>>("children").size(), 2u);
    m.post(w.named("G"), "removeChildren", std::vector<node_ptr>{w.named_ptr("K")});
    EXPECT_EQ(w.named("G").get<std::vector<node_ptr>>("children"), std::vector<node_ptr>{extra});
    m.post(w.named("S"), "set_whichChoice", std::int32_t(1));
    EXPECT_EQ(w.named("S").get<std::int32_t>("whichChoice"), 1);
    m.post(w.named("F"), "set_coordIndex", std::vector<std::int32_t>{2, 1, 0});
    EXPECT_EQ(w.named("F").get<std::vector<std::int32_t>>("coordIndex"),
              (std::vector<std::int32_t>{2, 1, 0}));
    m.post(w.named("V2"), "set_bind", true);
    EXPECT_EQ(&w.b.active_viewpoint(), &w.named("V2"));
    EXPECT_EQ(bound->values<bool>("sfbool"), std::vector<bool>{true});
    EXPECT_TRUE(w.named("V2").get<bool>("isBound"));
    EXPECT_EQ(w.named("V2").get<double>("bindTime"), 1.0);
    // Background and Fog bind on the browser's stacks: the first at first.
    auto background_bound = w.probe("B1", "isBound");
    EXPECT_EQ(w.b.active_background(), &w.named("B1"));
    EXPECT_EQ(w.b.active_fog(), &w.named("F1"));
    m.post(w.named("B2"), "set_bind", true);
    m.post(w.named("F2"), "set_bind", true);
    EXPECT_EQ(w.b.active_background(), &w.named("B2"));
    EXPECT_EQ(w.b.active_fog(), &w.named("F2"));
    EXPECT_EQ(background_bound->values<bool>("sfbool"), std::vector<bool>{false});
    w.b.update(2.0);
    m.post(w.named("B2"), "set_bind", false);  // the one below comes back
    EXPECT_EQ(w.b.active_background(), &w.named("B1"));
    EXPECT_EQ(background_bound->values<bool>("sfbool"), (std::vector<bool>{false, true}));
}

TEST(EventCascade, ClocksAddedAtRunTimeRunAndOnesTakenOutDoNotDangle) {
    event_world w("DEF G Group { children [ TimeSensor { loop TRUE } ] }\n");
    auto& m = w.model();
    w.b.update(0.0);
    // A clock made at run time and added as a child runs from then on.
    node_ptr clock = zendra::make_node("TimeSensor");
    clock->set("loop", true);
    clock->set("cycleInterval", 4.0);
    m.post(w.named("G"), "addChildren", std::vector<node_ptr>{clock});
    ASSERT_NE(m.behaviour_of(*clock), nullptr);
    w.b.update(1.0);
    w.b.update(2.0);
    EXPECT_NEAR(clock->get<float>("fraction_changed"), 0.5f, 1e-6);  // started at 0
    // Both clocks taken out, and the only references dropped: the model
    // keeps them, so the next ticks touch no freed node.
    const node* added = clock.get();
    m.post(w.named("G"), "removeChildren", w.named("G").get<std::vector<node_ptr>>("children"));
    clock.reset();
    EXPECT_TRUE(w.named("G").get<std::vector<node_ptr>>("children").empty());
    w.b.update(3.0);
    EXPECT_NE(m.behaviour_of(*added), nullptr);
    EXPECT_NEAR(added->get<float>("fraction_changed"), 0.75f, 1e-6);
}

TEST(EventCascade, PointerEventsOfATouchSensorAreRouteSources) {
    event_world w(
        "DEF G Group { children [ DEF S TouchSensor {} Shape { geometry Box {} } ] }\n"
        "DEF Light PointLight { on FALSE }\n"
        "ROUTE S.isActive TO Light.set_on\n");
    auto over = w.probe("S", "isOver");
    auto active = w.probe("S", "isActive");
    auto touch = w.probe("S", "touchTime");
    auto hit = w.probe("S", "hitPoint_changed");
    w.b.update(1.0);
    const double point[3] = {0, 0, 0};
    w.b.sensitive_event(&w.named("S"), 2.0, true, false, point);   // arrives over it
    w.b.sensitive_event(&w.named("S"), 3.0, true, true, point);    // presses
    EXPECT_TRUE(w.named("Light").get<bool>("on"));
    w.b.sensitive_event(&w.named("S"), 4.0, true, false, point);   // lets go over it
    w.b.sensitive_event(&w.named("S"), 5.0, false, false, point);  // leaves
    EXPECT_FALSE(w.named("Light").get<bool>("on"));
    EXPECT_EQ(over->values<bool>("sfbool"), (std::vector<bool>{true, false}));
    EXPECT_EQ(active->values<bool>("sfbool"), (std::vector<bool>{true, false}));
    EXPECT_EQ(touch->values<double>("sftime"), std::vector<double>{4.0});
    EXPECT_EQ(hit->events.size(), 3u);  // while over it
}

TEST(EventCascade, OnlyTheChangedGeometryIsCompiledAgain) {
    event_world w(
        "Viewpoint { position 0 0 10 }\n"
        "Shape { geometry DEF F IndexedFaceSet {\n"
        "  coord DEF Pts Coordinate { point [0 0 0, 1 0 0, 0 1 0] } coordIndex [0 1 2] } }\n"
        "Shape { geometry Box {} }\n"
        "DEF T Transform { children Shape { geometry Sphere {} } }\n"
        "DEF C TimeSensor { loop TRUE }\n"
        "DEF I CoordinateInterpolator { key [0 1] keyValue [0 0 0, 1 0 0, 0 1 0, 0 0 0, 2 0 0, 0 2 0] }\n"
        "DEF P PositionInterpolator { key [0 1] keyValue [0 0 0, 1 0 0] }\n"
        "ROUTE C.fraction_changed TO I.set_fraction\n"
        "ROUTE C.fraction_changed TO P.set_fraction\n"
        "ROUTE I.value_changed TO Pts.set_point\n"
        "ROUTE P.value_changed TO T.set_translation\n");
    zendra::test::recording_viewer v;
    w.b.attach(&v);
    w.b.update(0.0);
    w.b.render();
    EXPECT_EQ(v.count("insert_shell"), 1u);
    EXPECT_EQ(v.count("insert_box"), 1u);
    EXPECT_EQ(v.count("insert_sphere"), 1u);
    v.calls.clear();
    EXPECT_TRUE(w.b.update(0.5));
    w.b.render();
    // The face set's points moved: it alone is compiled again, its old list
    // given back; the box and the sphere (only its transform moved) replay.
    EXPECT_EQ(v.count("insert_shell"), 1u);
    EXPECT_EQ(v.count("remove_object"), 1u);
    EXPECT_EQ(v.count("insert_box"), 0u);
    EXPECT_EQ(v.count("insert_sphere"), 0u);
    EXPECT_EQ(v.count("insert_reference"), 2u);
    const auto shells = v.named("insert_shell");
    ASSERT_EQ(shells.size(), 1u);
    w.b.attach(nullptr);
}

}  // namespace
