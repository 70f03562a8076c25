// TimeSensor: the clock arithmetic on plain values, then the sensor in a
// world, its outputs watched through routes as another node sees them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "events/time_cycle.h"
#include "support/event_probe.h"

namespace {

using namespace zendra::events;
using zendra::test::event_world;
using zendra::test::probe_behaviour;

// Tests the clock arithmetic first, calling cycle_fraction, cycle_begin and run_end on plain
// numbers, and then whole TimeSensor nodes in small worlds. A world is built from a line of node
// text, probes record what the node sends, and the test hands over each tick time itself, so
// results never depend on the real clock. Fields are changed between ticks by posting events to
// the node. The order of ticks and posts matters, because many changes are accepted or ignored
// according to whether the clock is active at that moment.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(TimeCycle, FractionsCyclesAndEnds) {
    struct fraction_case {
        double start, interval, t;
        float fraction;
        double cycle;
    };
    // In the row that starts at 10, 1.75 seconds at 0.5 each make 3.5 cycles, so the current cycle
    // began at 10 + 3 * 0.5 = 11.5 and is half done. Rows without a usable interval must give
    // fraction 0 and the start itself, never a NaN.
    const fraction_case cases[] = {
        {0, 1, 0, 0.0f, 0},       // at the start
        {0, 1, -1, 0.0f, 0},      // before it
        {0, 2, 0.5, 0.25f, 0},
        {0, 2, 2, 1.0f, 0},       // a cycle's end belongs to it, fraction 1
        {0, 2, 2.5, 0.25f, 2},
        {10, 0.5, 11.75, 0.5f, 11.5},
        {0, 0, 5, 0.0f, 0},       // no usable interval
        {0, -1, 5, 0.0f, 0},
        {0, nan, 5, 0.0f, 0},
        {0, 1e-300, 1e300, 0.0f, 0},  // cycles beyond a double
        {1.7e9, 1, 1.7e9 + 0.25, 0.25f, 1.7e9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.interval << " " << c.t);
        EXPECT_NEAR(cycle_fraction(c.start, c.interval, c.t), c.fraction, 1e-6);
        EXPECT_DOUBLE_EQ(cycle_begin(c.start, c.interval, c.t), c.cycle);
    }
    struct end_case {
        timer_fields f;
        double cycle_start, end;
    };
    // The timer_fields values are interval, startTime, stopTime and loop. In the first row the
    // cycle begins at 1 and lasts 2, so the run ends at 3. A stopTime counts only when it is later
    // than startTime.
    const end_case ends[] = {
        {{2, 1, 0, false}, 1, 3},   // one cycle; stopTime before start ignored
        {{2, 1, 0, true}, 5, inf},  // loops for ever
        {{2, 1, 4, true}, 1, 4},    // until stopTime
        {{2, 1, 2, false}, 1, 2},   // stopTime inside the first cycle
        {{2, 1, 1, true}, 1, inf},  // stopTime equal to startTime ignored
    };
    for (const auto& e : ends) EXPECT_EQ(run_end(e.f, e.cycle_start), e.end);
}

// A TimeSensor C and probes on all its outputs.
struct clock_world : event_world {
    std::shared_ptr<probe_behaviour> active, fraction, cycle, time;

    // The prefix fixes both the name C, which named and probe look up, and the column of the word
    // TimeSensor. The warning texts expected further down contain that column, 7, so they change
    // if this prefix does.
    explicit clock_world(const std::string& fields)
        : event_world("DEF C TimeSensor { " + fields + " }\n") {
        // The probes are attached before a test calls run, so events of the very first tick, such
        // as T@0, are recorded too.
        active = probe("C", "isActive");
        fraction = probe("C", "fraction_changed");
        cycle = probe("C", "cycleTime");
        time = probe("C", "time");
    }
    // Ticks the world at just these times. It may be called again to carry on with the same world
    // after a field has been changed.
    void run(std::initializer_list<double> times) {
        for (double t : times) b.update(t);
    }
    // isActive's events as "T@t F@t ...".
    std::string activity() const {
        std::string s;
        for (const auto& e : active->events)
            s += (s.empty() ? "" : " ") + std::string(std::get<bool>(e.value) ? "T@" : "F@") +
                 testing::PrintToString(e.timestamp);
        return s;
    }
};

TEST(TimeSensor, RunsItsCyclesAsItsFieldsSay) {
    struct run_case {
        const char* name;
        const char* fields;
        std::initializer_list<double> times;
        const char* activity;
        // -1 stands for no fraction event at all, as real fractions lie between 0 and 1.
        float last_fraction;
        std::vector<double> cycle_times;
    };
    // cycleTime carries the moment a cycle began, not the tick that noticed it: ticks at 0, 0.5,
    // 1.25 and 2.5 give 0, 1 and 2. Cycles skipped between ticks are not reported, so a jump from
    // 1 to 10.25 gives only 1 and 10. A run ending at stopTime 2.5 but noticed at 3 sends F@3 with
    // the fraction of 2.5, which is 0.5.
    const run_case cases[] = {
        {"one cycle, loop FALSE", "startTime 1 cycleInterval 2", {0, 1, 2, 3, 4}, "T@1 F@3", 1.0f, {1}},
        {"loop from the world's start", "loop TRUE", {0, 0.5, 1.25, 2.5}, "T@0", 0.5f, {0, 1, 2}},
        {"stopTime before startTime is ignored", "loop TRUE startTime 1 stopTime 0.5",
         {0, 1, 10.25}, "T@1", 0.25f, {1, 10}},
        {"stopTime after startTime stops it", "loop TRUE stopTime 2.5", {0, 1.5, 3, 4}, "T@0 F@3", 0.5f,
         {0, 1}},
        {"a run wholly between two ticks ends as it would have", "startTime 1", {0, 5, 6}, "T@5 F@6",
         1.0f, {1}},
        {"defaults at a real-time start send nothing", "", {1.7e9, 1.7e9 + 1}, "", -1.0f, {}},
        // The world's clock may start at 0, the default startTime: a
        // one-shot clock still waits to be started, as it would in real time.
        {"defaults at a world start of 0 send nothing", "cycleInterval 3", {0, 1, 5}, "", -1.0f, {}},
        {"a start in the future waits", "startTime 100 cycleInterval 4", {0, 50, 101}, "T@101", 0.25f,
         {100}},
        {"disabled from the start", "loop TRUE enabled FALSE", {0, 1}, "", -1.0f, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock_world w(c.fields);
        w.run(c.times);
        EXPECT_EQ(w.activity(), c.activity);
        EXPECT_NEAR(w.fraction->last<float>("sffloat", -1.0f), c.last_fraction, 1e-5);
        EXPECT_EQ(w.cycle->values<double>("sftime"), c.cycle_times);
        // time is sent with every fraction, and is the tick's time.
        EXPECT_EQ(w.time->events.size(), w.fraction->events.size());
        for (const auto& e : w.time->events) EXPECT_EQ(std::get<double>(e.value), e.timestamp);
    }
}

TEST(TimeSensor, ChangesWhileRunningFollowTheRulesForActiveClocks) {
    {
        SCOPED_TRACE("set_startTime while active is ignored");
        clock_world w("startTime 1 cycleInterval 4");
        auto started = w.probe("C", "startTime_changed");
        w.run({0, 2});
        w.model().post(w.named("C"), "set_startTime", 3.0);
        // Counted from the old startTime, the fraction at 3 is (3 - 1) / 4 = 0.5; had the clock
        // taken the new one it would be 0.
        w.run({3});
        EXPECT_EQ(w.named("C").get<double>("startTime"), 1.0);
        EXPECT_TRUE(started->events.empty());
        EXPECT_NEAR(w.fraction->last<float>("sffloat"), 0.5f, 1e-6);
    }
    {
        SCOPED_TRACE("set_cycleInterval while active is ignored");
        clock_world w("startTime 1 cycleInterval 4");
        w.run({0, 2});
        w.model().post(w.named("C"), "set_cycleInterval", 1.0);
        EXPECT_EQ(w.named("C").get<double>("cycleInterval"), 4.0);
    }
    {
        SCOPED_TRACE("stop now and start now in one cascade restart it, in either order");
        clock_world w("startTime 1 cycleInterval 4");
        w.run({0, 2});
        // Both posts share the timestamp 3. startTime comes first, while the clock is still
        // active, and must still take effect because the stop follows in the same cascade. The
        // stop is sent at 3 without a tick there. stopTime then equals the new startTime, so it
        // does not end the second run, whose fraction at 5 is (5 - 3) / 4 = 0.5.
        w.model().run_at(3.0, [&] {
            w.model().post(w.named("C"), "set_startTime", 3.0);
            w.model().post(w.named("C"), "set_stopTime", 3.0);
        });
        w.run({4, 5});
        EXPECT_EQ(w.activity(), "T@2 F@3 T@4");
        EXPECT_EQ(w.cycle->values<double>("sftime"), (std::vector<double>{1, 3}));
        EXPECT_NEAR(w.fraction->last<float>("sffloat"), 0.5f, 1e-6);
    }
    {
        SCOPED_TRACE("set_stopTime not after startTime is ignored while active");
        clock_world w("startTime 2 loop TRUE");
        auto stopped = w.probe("C", "stopTime_changed");
        w.run({0, 3});
        w.model().post(w.named("C"), "set_stopTime", 1.0);
        w.run({4});
        EXPECT_EQ(w.activity(), "T@3");
        EXPECT_TRUE(stopped->events.empty());
    }
    {
        SCOPED_TRACE("set_enabled FALSE stops it, set_enabled TRUE resumes a loop");
        clock_world w("loop TRUE");
        w.run({0, 1.5});
        w.b.update(2.25);
        // The stop is stamped with the time of the last tick, 2.25, and the tick at 3 sends no
        // further fraction.
        w.model().post(w.named("C"), "set_enabled", false);
        w.run({3});
        EXPECT_EQ(w.activity(), "T@0 F@2.25");
        EXPECT_NEAR(w.fraction->last<float>("sffloat"), 0.25f, 1e-6);
        w.model().post(w.named("C"), "set_enabled", true);
        w.run({3.5});
        EXPECT_EQ(w.activity(), "T@0 F@2.25 T@3.5");
    }
    {
        SCOPED_TRACE("set_loop FALSE ends it at the end of the current cycle");
        clock_world w("loop TRUE cycleInterval 2");
        w.run({0, 5});
        // At 5 the cycle from 4 to 6 is under way, so the clock still runs at 5.5. The tick at 6.5
        // is past the end and sends FALSE with the full fraction 1.
        w.model().post(w.named("C"), "set_loop", false);
        w.run({5.5, 6.5});
        EXPECT_EQ(w.activity(), "T@0 F@6.5");
        EXPECT_NEAR(w.fraction->last<float>("sffloat"), 1.0f, 1e-6);
    }
    {
        SCOPED_TRACE("a one-shot clock that waited since the world began starts on loop TRUE");
        clock_world w("cycleInterval 4");
        w.run({0, 1});
        w.model().post(w.named("C"), "set_loop", true);
        // The cycle is counted from startTime 0, not from the moment loop was set, so the fraction
        // at 2 is 2 / 4.
        w.run({2});
        EXPECT_EQ(w.activity(), "T@2");
        EXPECT_NEAR(w.fraction->last<float>("sffloat"), 0.5f, 1e-6);
    }
    {
        SCOPED_TRACE("a touch time as startTime starts it at the next tick");
        event_world w(
            "DEF S TouchSensor {} DEF C TimeSensor { cycleInterval 2 }\n"
            "ROUTE S.touchTime TO C.set_startTime\n");
        auto active = w.probe("C", "isActive");
        w.b.update(10);
        // The route turns the touch into startTime 10. With an interval of 2 the run ends at 12,
        // so the tick at 13 reports the stop.
        w.model().inject(w.named("S"), "touchTime", 10.0, 10.0);
        w.b.update(10.5);
        w.b.update(13);
        EXPECT_EQ(active->values<bool>("sfbool"), (std::vector<bool>{true, false}));
        EXPECT_EQ(active->events.front().timestamp, 10.5);
    }
}

TEST(TimeSensor, BadTimesNeitherRunNorHang) {
    for (const char* fields : {"loop TRUE cycleInterval 0", "loop TRUE cycleInterval -1"}) {
        SCOPED_TRACE(fields);
        clock_world w(fields);
        w.run({0, 1, 2});
        EXPECT_EQ(w.activity(), "");
        EXPECT_TRUE(w.said("events.wrl:2:7: warning: TimeSensor 'C': cycleInterval "))
            << "a warning names the node, where it was read, and the field";
    }
    clock_world w("loop TRUE");
    w.run({0});
    auto& m = w.model();
    m.post(w.named("C"), "set_cycleInterval", inf);  // ignored while active
    m.post(w.named("C"), "set_stopTime", nan);
    // The NaN and infinite ticks must leave the clock as it was. If the infinite one were taken as
    // the current time, 1.25 would lie in its past; instead it gives the fraction 0.25.
    w.run({nan, 0.5, inf, 1.25});
    EXPECT_EQ(w.activity(), "T@0");
    EXPECT_NEAR(w.fraction->last<float>("sffloat"), 0.25f, 1e-6);
    // The clock is disabled first because an active one ignores these two fields whatever their
    // value, which would hide whether the bad values themselves are refused.
    m.post(w.named("C"), "set_enabled", false);
    m.post(w.named("C"), "set_cycleInterval", -5.0);
    m.post(w.named("C"), "set_startTime", nan);
    m.post(w.named("C"), "set_enabled", true);
    w.run({2, 3});
    EXPECT_EQ(w.named("C").get<double>("cycleInterval"), 1.0);
    EXPECT_TRUE(w.said("events.wrl:2:7: warning: TimeSensor 'C': cycleInterval -5.000000 is not a "
                       "positive time; ignored"));
}

TEST(TimeSensor, ANodeTypeOfTheSameNameWithOtherFieldsGetsNoClock) {
    // As another reader might declare it: cycleInterval an SFFloat.
    auto type = std::make_shared<zendra::node_type>();
    type->name = "TimeSensor";
    // The fields are copied, so the edits below leave the built-in type as it is.
    type->fields = zendra::find_node_type("TimeSensor")->fields;
    for (auto& f : type->fields)
        if (f.name == "cycleInterval") {
            // Type and default change together, so that a node made from this type starts with a
            // value of the declared type.
            f.type = zendra::field_type::sffloat;
            f.default_value = 1.0f;
        }
    auto world = std::make_shared<zendra::scene>();
    world->roots.push_back(zendra::make_node(type));
    zendra::browser b;
    b.set_scene(world);
    b.update(0);
    b.update(1);
    // A matching name is not enough to get a clock; the field types have to agree as well.
    EXPECT_EQ(b.event_model().behaviour_of(*world->roots.front()), nullptr);
    // The built-in type does get one.
    event_world w("DEF C TimeSensor {}\n");
    EXPECT_NE(w.model().behaviour_of(w.named("C")), nullptr);
}

TEST(TimeSensor, TheFrontEndSleepsUntilAClockNeedsIt) {
    struct delta_case {
        const char* fields;
        double now;
        double delta;
    };
    // The 30 passed to delta is the longest sleep allowed, returned when no clock has anything to
    // do. A clock due at 10 shortens it to 10 - 4 = 6 at time 4, and a running one to
    // running_delta.
    const delta_case cases[] = {
        {"loop TRUE", 1, event_model::running_delta},
        {"startTime 10", 4, 6},
        {"startTime -5", 4, 30},  // over before the world began
        {"loop TRUE enabled FALSE", 4, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        clock_world w(c.fields);
        w.run({0, c.now});
        EXPECT_DOUBLE_EQ(w.model().delta(30), c.delta);
        // The browser's own delta is only bounded from above: it may wake earlier, but never later
        // than the clock needs.
        EXPECT_LE(w.b.delta(), c.delta);
    }
}

}  // namespace
