// Picking: reading the selection buffer, and the selection pass on real
// scenes drawn in the offscreen viewer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/gl.h"
#include "interaction/selection_hits.h"
#include "support/gl_recorder.h"
#include "support/test_viewer.h"
#include "zendra/scene_builder.h"

namespace {

using zendra::gl::nearest_hit;
using zendra::gl::selection_hit;

// A hit record: names outermost first.
void add_record(std::vector<std::uint32_t>& buffer, std::uint32_t min_depth,
                std::vector<std::uint32_t> names) {
    // Same layout as OpenGL's hit records: name count, nearest depth, farthest depth, names. Depth
    // 7 with names 0, 1, 2 becomes 3, 7, 17, 0, 1, 2.
    buffer.push_back(static_cast<std::uint32_t>(names.size()));
    buffer.push_back(min_depth);
    // Differs from the nearest depth, so a reader that took the wrong entry would be noticed. Even
    // the largest depth used here does not wrap when 10 is added.
    buffer.push_back(min_depth + 10);
    buffer.insert(buffer.end(), names.begin(), names.end());
}

// A row builds a buffer and states the hit expected from it. A name of 0 can mean that nothing was
// hit or that the nearest record carried no names; found tells them apart.
struct buffer_case {
    const char* what;
    std::vector<std::vector<std::uint32_t>> records;  // depth, then the names
    int hits;                                         // as glRenderMode reports
    std::size_t cut;                                  // entries kept; 0 keeps all
    bool found;
    std::uint32_t name;
    std::uint32_t depth;
};

class nearest_hit_case : public testing::TestWithParam<buffer_case> {};

TEST_P(nearest_hit_case, reads_only_whole_records) {
    const buffer_case& c = GetParam();
    std::vector<std::uint32_t> buffer;
    for (const auto& r : c.records)
        add_record(buffer, r[0], std::vector<std::uint32_t>(r.begin() + 1, r.end()));
    // Cuts the buffer in the middle of its second record. The first takes 5 entries, so keeping 8
    // leaves a full header whose names are missing, and keeping 6 leaves only the name count.
    if (c.cut) buffer.resize(c.cut);
    // Fill what lies past the records with names that must never be read.
    std::vector<std::uint32_t> padded = buffer;
    // The padding keeps an overrun inside the vector, where it would show up as 999 in the result.
    // It also gives the empty case a real pointer to pass.
    padded.resize(buffer.size() + 8, 999);

    // The size passed is that of the unpadded buffer: this is the limit the reader has to respect.
    const selection_hit h = nearest_hit(padded.data(), buffer.size(), c.hits);
    EXPECT_EQ(h.found, c.found);
    EXPECT_EQ(h.name, c.name);
    // Without a hit the depth has no meaning and is not compared.
    if (c.found) {
        EXPECT_EQ(h.depth, c.depth);
    }
}

// Read as a signed int this would be -16 and count as nearer than 100.
const std::uint32_t far_depth = 0xfffffff0u;  // beyond INT_MAX: compared unsigned

// Among whole records the smallest depth wins, and the last of equals. A negative hit count, which
// glRenderMode returns on overflow, gives no hit even though the buffer holds a record. A nearest
// record without names still wins, with name 0, so that unnamed geometry hides what lies behind
// it.
INSTANTIATE_TEST_SUITE_P(
    selection_buffers, nearest_hit_case,
    testing::Values(
        buffer_case{"nothing hit", {}, 0, 0, false, 0, 0},
        buffer_case{"overflow", {{5, 0, 1}}, -1, 0, false, 0, 0},
        buffer_case{"one record, innermost name", {{7, 0, 1, 2}}, 1, 0, true, 2, 7},
        buffer_case{"nearest wins", {{9, 0, 1}, {3, 0, 2}, {5, 0, 3}}, 3, 0, true, 2, 3},
        buffer_case{"equal depth: later wins", {{4, 0, 1}, {4, 0, 2}}, 2, 0, true, 2, 4},
        buffer_case{"depth compared unsigned", {{far_depth, 0, 1}, {100, 0, 2}}, 2, 0, true, 2,
                    100},
        buffer_case{"nameless record hides", {{8, 0, 1}, {2}}, 2, 0, true, 0, 2},
        buffer_case{"more hits claimed than records", {{6, 0, 4}}, 5, 0, true, 4, 6},
        buffer_case{"name count past the end", {{6, 0, 1}, {1, 0, 2, 3}}, 2, 8, true, 1, 6},
        buffer_case{"header cut short", {{6, 0, 1}, {1, 0, 2}}, 2, 6, true, 1, 6}));

// A size and a hit count that promise data must not lead to a read through the null pointer.
TEST(nearest_hit, a_null_buffer_gives_nothing) {
    EXPECT_FALSE(nearest_hit(nullptr, 100, 3).found);
}

// Three header entries plus 0xffffffff names wrap to 2 in 32 bits, which would seem to fit into
// the four entries. The length check has to hold without such a wrap.
TEST(nearest_hit, a_huge_name_count_is_not_followed) {
    std::vector<std::uint32_t> buffer = {0xffffffffu, 1, 2, 5};
    const selection_hit h = nearest_hit(buffer.data(), buffer.size(), 1);
    EXPECT_FALSE(h.found);
}

}  // namespace

// --- the selection pass on a real context ---

namespace {

using namespace zendra;
using zendra::gl::viewer;
using zendra::test::gl_recorder;
using zendra::test::lambda_browser;
using zendra::test::test_viewer;

constexpr int window_size = 64;
// In radians: a quarter of pi.
constexpr float field_of_view = 0.785398f;
constexpr float eye_distance = 10.0f;

// The test viewer with the picking members it checks.
class picking_viewer : public test_viewer {
public:
    using test_viewer::test_viewer;
    using viewer::sensitive_unnamed;
};

// One box of the scene; `sensitive` brackets it with set_sensitive.
struct box {
    // Null for plain geometry. The pointer does not own the node, so whoever fills the box must
    // keep the node alive while the scene can be walked.
    node* sensitive;
    vec3f at;
    vec3f size = vec3f(2, 2, 2);
};

struct recorded_event {
    node* sensor;
    bool is_over;
    bool is_active;
    vec3f point;
};

// Leaves the hit point out, which is why expected events can give it as {}. Points are compared
// with a tolerance in a test of their own.
bool operator==(const recorded_event& a, const recorded_event& b) {
    return a.sensor == b.sensor && a.is_over == b.is_over && a.is_active == b.is_active;
}

// Lets googletest print readable events when a comparison fails; a null sensor is printed as such.
std::ostream& operator<<(std::ostream& out, const recorded_event& e) {
    return out << "{" << (e.sensor ? e.sensor->name() : "null") << " over=" << e.is_over
               << " active=" << e.is_active << "}";
}

// Seen from (0, 0, 10) down -z with a 45 degree field: a box of size 2 at
// x = -2 covers the pixels around column 15, one at x = 2 those around
// column 49; column 32 lies between them.
constexpr int left_box_x = 15;
constexpr int right_box_x = 49;
constexpr int middle = 32;
const vec3f left_place(-2, 0, 0);
const vec3f right_place(2, 0, 0);

// The browser's walk draws whatever scene holds, for a redraw as well as for a selection pass. A
// test sets the scene, sends pointer events, and compares what the sensors were told, collected in
// events.
class picking : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"A", "B", "C"})
            sensors.push_back(build::named(build::make("TouchSensor"), name));
        // Runs again for each pass, so a new scene takes effect at the next pointer event even
        // without a redraw.
        b.walk = [this](zendra::viewer& vw) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            vw.set_viewpoint(vec3f(0, 0, eye_distance), rotation(), field_of_view, 0.25f, 0.0f);
            vw.enable_lighting(false);
            // Unlit white on black makes a pixel of a box exactly 255 and one beside it 0.
            vw.set_color(color(1, 1, 1));
            // Until a test sets a scene the function is empty, and calling it would throw.
            if (scene) scene(vw);
        };
        b.on_sensor_event([this](const sensor_event& e) {
            events.push_back({e.sensor, e.is_over, e.is_active, e.hit_point});
        });
        // Attached last, with the walk and the listener already in place.
        b.attach(&v);
    }

    node* sensor(int i) { return sensors[static_cast<std::size_t>(i)].get(); }

    void show(std::vector<box> boxes) {
        // Holds its own copy of the boxes, because the lambda outlives this call.
        scene = [boxes](zendra::viewer& vw) {
            for (const box& bx : boxes) {
                vw.begin_object(nullptr);
                vw.transform(mat4f::translation(bx.at));
                // Sensitive objects are numbered from 1 in the order the walk meets them: in a
                // scene of two sensors the second is number 2.
                if (bx.sensitive) vw.set_sensitive(bx.sensitive);
                vw.insert_box(bx.size);
                // A plain box has opened no bracket, so it must not close one.
                if (bx.sensitive) vw.set_sensitive(nullptr);
                vw.end_object();
            }
        };
        v.redraw();
    }

    // Goes through the viewer's whole input handling, navigation included, whereas checkSensitive
    // exercises picking alone.
    void send(viewer::event_type type, int x, int y, int button = 0) {
        viewer::event_info e{type, button, x, y};
        v.input(&e);
    }

    // Members are destroyed in reverse order, so the viewer outlives the browser attached to it.
    picking_viewer v{window_size, window_size};
    lambda_browser b;
    std::vector<node_ptr> sensors;
    std::function<void(zendra::viewer&)> scene;
    std::vector<recorded_event> events;
};

// Moving over a sensor returns false. From the press to the release the result is true, and the
// held sensor hears each event even with the pointer off its box, then with is_over false.
TEST_F(picking, move_press_drag_off_and_release_give_the_sensor_sequence) {
    show({{sensor(0), left_place}});
    node* a = sensor(0);
    const struct {
        viewer::event_type type;
        int x, y;
        bool returns;
        std::vector<recorded_event> sent;
    } steps[] = {
        {viewer::mouse_move, left_box_x, middle, false, {{a, true, false, {}}}},
        {viewer::mouse_move, left_box_x + 1, middle, false, {{a, true, false, {}}}},
        {viewer::button_press, left_box_x + 1, middle, true, {{a, true, true, {}}}},
        {viewer::mouse_drag, left_box_x + 2, middle, true, {{a, true, true, {}}}},
        {viewer::mouse_drag, middle, 5, true, {{a, false, true, {}}}},
        {viewer::mouse_drag, middle + 1, 5, true, {{a, false, true, {}}}},
        {viewer::button_release, middle + 1, 5, true, {{a, false, false, {}}}},
        // The pointer was last over A: it hears once more that it is not.
        {viewer::mouse_move, middle + 2, 5, false, {{a, false, false, {}}}},
        {viewer::mouse_move, middle + 3, 5, false, {}},
    };
    for (const auto& s : steps) {
        // Emptied before each step, so a step is compared with just the events it caused.
        events.clear();
        EXPECT_EQ(v.checkSensitive(s.x, s.y, s.type), s.returns) << s.type << " " << s.x;
        EXPECT_EQ(events, s.sent) << s.type << " " << s.x;
    }
    // 0 means that no object is held.
    EXPECT_EQ(v.active_sensitive, 0);
}

TEST_F(picking, a_press_on_a_sensor_starts_no_navigation) {
    show({{sensor(0), left_place}});
    send(viewer::button_press, left_box_x, middle);
    send(viewer::mouse_drag, middle, 5);
    send(viewer::button_release, middle, 5);
    // The same drag on empty space would rotate the view. Here the sensor takes the press, so the
    // navigation matrix stays the identity.
    EXPECT_FALSE(v.rotating);
    EXPECT_EQ(b.active_viewpoint().navigation_matrix(), mat4f());
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], (recorded_event{sensor(0), true, true, {}}));
    EXPECT_EQ(events[1], (recorded_event{sensor(0), false, true, {}}));
    EXPECT_EQ(events[2], (recorded_event{sensor(0), false, false, {}}));
}

TEST_F(picking, moving_between_objects_and_off_them_tells_each_once) {
    show({{sensor(0), left_place}, {sensor(1), right_place}});
    node* a = sensor(0);
    node* b_node = sensor(1);
    // Going straight from A to B sends two events, the leave for A before the enter for B. The
    // first move onto empty space sends B's leave, and the two after it send nothing.
    send(viewer::mouse_move, left_box_x, middle);
    send(viewer::mouse_move, right_box_x, middle);
    EXPECT_EQ(v.over_sensitive, 2);
    send(viewer::mouse_move, middle, middle);
    send(viewer::mouse_move, middle, 10);
    send(viewer::mouse_move, middle, 20);
    const std::vector<recorded_event> expected = {
        {a, true, false, {}},     {a, false, false, {}},      {b_node, true, false, {}},
        {b_node, false, false, {}},
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(v.over_sensitive, 0);
    EXPECT_EQ(v.cursors.back(), viewer::cursor_default);
}

TEST_F(picking, the_cursor_shows_whether_a_sensitive_object_is_under_the_pointer) {
    show({{sensor(0), left_place}, {nullptr, right_place}});
    const struct {
        int x;
        viewer::cursor_style cursor;
    } cases[] = {{left_box_x, viewer::cursor_sensitive},
                 {right_box_x, viewer::cursor_default},
                 {middle, viewer::cursor_default}};
    for (const auto& c : cases) {
        send(viewer::mouse_move, c.x, middle);
        // back() on an empty list would be undefined, so the test stops here first.
        ASSERT_FALSE(v.cursors.empty());
        EXPECT_EQ(v.cursors.back(), c.cursor) << c.x;
    }
}

TEST_F(picking, the_nearest_geometry_decides_what_is_hit) {
    // A box moved towards the eye looks larger but still covers column 15: at z = 3 its front face
    // is six units away and reaches to about column 19. Cases that differ only in drawing order
    // show that depth decides, and order only between equal depths.
    const struct {
        const char* what;
        std::vector<box> boxes;
        node* hit;
    } cases[] = {
        {"plain geometry in front hides a sensor",
         {{sensor(0), left_place}, {nullptr, vec3f(-2, 0, 3)}},
         nullptr},
        {"a sensor in front of plain geometry",
         {{nullptr, left_place}, {sensor(0), vec3f(-2, 0, 3)}},
         sensor(0)},
        {"the nearer of two sensors", {{sensor(0), left_place}, {sensor(1), vec3f(-2, 0, 2)}},
         sensor(1)},
        {"the nearer of two sensors, drawn first",
         {{sensor(1), vec3f(-2, 0, 2)}, {sensor(0), left_place}},
         sensor(1)},
        {"same depth: the later record", {{sensor(0), left_place}, {sensor(1), left_place}},
         sensor(1)},
        {"same depth, other order", {{sensor(1), left_place}, {sensor(0), left_place}},
         sensor(0)},
    };
    for (const auto& c : cases) {
        show(c.boxes);
        events.clear();
        // Forgets the object of the case before. Otherwise its leave event would come first and
        // upset the count of one.
        v.over_sensitive = 0;
        send(viewer::mouse_move, left_box_x, middle);
        if (!c.hit) {
            EXPECT_TRUE(events.empty()) << c.what;
            EXPECT_EQ(v.cursors.back(), viewer::cursor_default) << c.what;
        } else {
            ASSERT_EQ(events.size(), 1u) << c.what;
            EXPECT_EQ(events[0].sensor, c.hit) << c.what;
        }
    }
}

TEST_F(picking, nested_sensitive_groups_report_the_innermost) {
    node* outer = sensor(0);
    node* inner = sensor(1);
    // Captures locals by reference, so the scene may be walked only while the test body is
    // running.
    scene = [&](zendra::viewer& vw) {
        vw.set_sensitive(outer);
        vw.begin_object(nullptr);
        vw.transform(mat4f::translation(left_place));
        vw.set_sensitive(inner);
        vw.insert_box(vec3f(2, 2, 2));
        // Closes the inner bracket alone. Geometry after it belongs to the outer sensor again
        // until the last set_sensitive(nullptr).
        vw.set_sensitive(nullptr);
        vw.end_object();
        // Outside the inner node, still inside the outer one.
        vw.begin_object(nullptr);
        vw.transform(mat4f::translation(right_place));
        vw.insert_box(vec3f(2, 2, 2));
        vw.end_object();
        vw.set_sensitive(nullptr);
    };
    v.redraw();
    send(viewer::mouse_move, left_box_x, middle);
    // A single event: the outer sensor is not told about a hit that belongs to the inner one.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].sensor, inner);
    send(viewer::mouse_move, right_box_x, middle);
    // One event from before and two from this move: the inner sensor is left, then the outer one
    // entered.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], (recorded_event{inner, false, false, {}}));
    EXPECT_EQ(events[2], (recorded_event{outer, true, false, {}}));
}

// The eye-space point under window pixel (x, y) on the plane z = -depth.
vec3f under_pointer(int x, int y, float depth) {
    // Half the height of the view at that depth. The window is square, so it serves for the width
    // as well.
    const float half = depth * std::tan(field_of_view / 2);
    const float nx = 2.0f * x / window_size - 1.0f;
    // Window rows count downwards while eye space has y up, hence the flip. Row 27 gives 2 * 37 /
    // 64 - 1, about 0.16, just above the centre.
    const float ny = 2.0f * (window_size - y) / window_size - 1.0f;
    return vec3f(nx * half, ny * half, -depth);
}

void expect_point_near(const vec3f& actual, const vec3f& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 0.01f) << what;
    EXPECT_NEAR(actual.y, expected.y, 0.01f) << what;
    EXPECT_NEAR(actual.z, expected.z, 0.01f) << what;
}

TEST_F(picking, the_hit_point_lies_under_the_pointer_and_keeps_its_depth_while_held) {
    show({{sensor(0), left_place}});
    // The box's front face is at z = 1, nine units in front of the eye.
    const float face = eye_distance - 1.0f;
    // Away from the centre in both directions, so a swapped axis or a wrong sign would change the
    // point.
    send(viewer::mouse_move, 10, 27);
    ASSERT_EQ(events.size(), 1u);
    expect_point_near(events[0].point, under_pointer(10, 27, face), "over");

    send(viewer::button_press, 20, 38);
    send(viewer::mouse_drag, 60, 4);  // far off the box
    ASSERT_EQ(events.size(), 3u);
    expect_point_near(events[1].point, under_pointer(20, 38, face), "pressed");
    // No geometry lies under the pointer any more, so the point is placed at the depth of the
    // press, still nine units from the eye.
    expect_point_near(events[2].point, under_pointer(60, 4, face), "dragged off");

    // Nothing hit and nothing held: the origin.
    send(viewer::button_release, 60, 4);
    events.clear();
    send(viewer::mouse_move, 60, 4);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (recorded_event{sensor(0), false, false, {}}));
    expect_point_near(events[0].point, vec3f(), "nothing hit");
}

TEST_F(picking, another_button_lets_a_held_object_go_with_a_release) {
    show({{sensor(0), left_place}});
    send(viewer::button_press, left_box_x, middle);
    ASSERT_EQ(v.active_sensitive, 1);
    events.clear();
    // Pressing button 1 ends the hold: the sensor hears is_active false while is_over stays true,
    // and the same press then starts zooming.
    send(viewer::button_press, left_box_x, middle, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (recorded_event{sensor(0), true, false, {}}));
    EXPECT_EQ(v.active_sensitive, 0);
    EXPECT_TRUE(v.zooming);

    // The left button's release now belongs to nobody.
    events.clear();
    send(viewer::button_release, left_box_x, middle);
    EXPECT_TRUE(events.empty());
}

TEST_F(picking, an_index_from_a_larger_pass_is_dropped) {
    show({{sensor(0), left_place}, {sensor(1), right_place}});
    send(viewer::button_press, right_box_x, middle);
    ASSERT_EQ(v.active_sensitive, 2);
    show({{sensor(0), left_place}});
    events.clear();
    // Number 2 was held, but this pass hands out only number 1. With no node to match it the hold
    // ends silently, and the drag returns false as if nothing had been held.
    EXPECT_FALSE(v.checkSensitive(middle, 5, viewer::mouse_drag));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(v.active_sensitive, 0);
}

TEST_F(picking, past_the_limit_the_name_stack_stays_balanced) {
    // One outer sensor around more brackets than can be named, then a box
    // of its own; plain geometry after it.
    std::vector<node_ptr> many;
    // With the outer sensor there are six brackets more than can be numbered. Closing one of those
    // must not pop a name, or the outer sensor's name would go with it and its box would be taken
    // for plain geometry.
    for (int i = 0; i < viewer::max_sensitive + 5; ++i) many.push_back(build::make("TouchSensor"));
    node* outer = sensor(0);
    scene = [&](zendra::viewer& vw) {
        vw.set_sensitive(outer);
        for (const node_ptr& n : many) {
            vw.set_sensitive(n.get());
            vw.set_sensitive(nullptr);
        }
        vw.begin_object(nullptr);
        vw.transform(mat4f::translation(left_place));
        vw.insert_box(vec3f(2, 2, 2));
        vw.end_object();
        vw.set_sensitive(nullptr);
        vw.begin_object(nullptr);
        vw.transform(mat4f::translation(right_place));
        vw.insert_box(vec3f(2, 2, 2));
        vw.end_object();
    };
    // OpenGL can hold several error flags and returns one per call. Emptying them first makes the
    // checks below speak for the selection pass alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    send(viewer::mouse_move, left_box_x, middle);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(v.sensitive_count, viewer::max_sensitive);
    // Must be back at zero after the walk, since each bracket has been closed by then.
    EXPECT_EQ(v.sensitive_unnamed, 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (recorded_event{outer, true, false, {}}));

    // The plain box after the outer bracket is nobody's.
    send(viewer::mouse_move, right_box_x, middle);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_EQ(events.size(), 2u);
    // The sensor is left and nothing else is entered, so its name was popped at the right bracket.
    EXPECT_EQ(events[1], (recorded_event{outer, false, false, {}}));
    EXPECT_EQ(v.cursors.back(), viewer::cursor_default);
}

TEST_F(picking, an_overflowing_selection_buffer_gives_no_hit) {
    // Each sensitive box under the pointer leaves a record of five entries:
    // a thousand of them do not fit.
    std::vector<node_ptr> many;
    // A record here is three header entries, the bottom name and the sensor's number. The buffer
    // holds 4000 entries, enough for 800 such records.
    for (int i = 0; i < viewer::max_sensitive; ++i) many.push_back(build::make("TouchSensor"));
    scene = [&](zendra::viewer& vw) {
        for (const node_ptr& n : many) {
            vw.set_sensitive(n.get());
            vw.begin_object(nullptr);
            vw.transform(mat4f::translation(left_place));
            vw.insert_box(vec3f(2, 2, 2));
            vw.end_object();
            vw.set_sensitive(nullptr);
        }
    };
    EXPECT_FALSE(v.checkSensitive(left_box_x, middle, viewer::mouse_move));
    EXPECT_TRUE(events.empty());
    // A move returns false even over a sensor, so it takes the missing event and the default
    // cursor to show that no hit was found.
    EXPECT_EQ(v.cursors.back(), viewer::cursor_default);
}

TEST_F(picking, the_pass_draws_nothing_and_restores_the_projection) {
    show({{sensor(0), left_place}});
    // Taken after show has drawn, for comparison with the picture after the pass.
    const auto pixels = v.read_pixels();
    GLdouble before[16], after[16];
    glGetDoublev(GL_PROJECTION_MATRIX, before);

    // Started after the redraw, so the counts below cover the pointer move alone.
    gl_recorder rec;
    send(viewer::mouse_move, left_box_x, middle);

    glGetDoublev(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(after[i], before[i]) << i;
    EXPECT_EQ(v.read_pixels(), pixels);
    // Shows that the compared pictures really contain the box and are not both black.
    EXPECT_EQ(v.pixel(left_box_x, middle)[0], 255) << "the box is where the pointer is";
    EXPECT_EQ(v.pixel(middle, middle)[0], 0) << "and not between the boxes";

    const auto select = rec.named("glSelectBuffer");
    ASSERT_EQ(select.size(), 1u);
    EXPECT_EQ(select[0].arg(0), 4000);
    const auto modes = rec.named("glRenderMode");
    // Selection is entered and left once. The return to GL_RENDER is also the call that reports
    // the number of hits.
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0].arg(0), GL_SELECT);
    EXPECT_EQ(modes[1].arg(0), GL_RENDER);
    // The bottom name, then the sensor's index around its box.
    const auto pushes = rec.named("glPushName");
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[0].arg(0), 0);
    EXPECT_EQ(pushes[1].arg(0), 1);
    // Only the sensor's own name is popped; the bottom name stays for geometry outside any sensor.
    EXPECT_EQ(rec.count("glPopName"), 1u);
    EXPECT_EQ(rec.count("glInitNames"), 1u);
    // Geometry in the pass is drawn at once, never compiled.
    EXPECT_EQ(rec.count("glNewList"), 0u);
    // Unlit and flat for the whole walk.
    const auto shades = rec.named("glShadeModel");
    ASSERT_FALSE(shades.empty());
    bool flat_before_walk = false;
    // Remembers the last shade model set before the first glBegin, or before the return to
    // GL_RENDER if there is none. A later change for drawing therefore does not count.
    for (const auto& call : rec.calls()) {
        if (call.name == "glShadeModel") flat_before_walk = call.arg(0) == GL_FLAT;
        if (call.name == "glRenderMode" && call.arg(0) == GL_RENDER) break;
        if (call.name == "glBegin") break;
    }
    EXPECT_TRUE(flat_before_walk);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(v.select_mode);
}

}  // namespace

namespace {

// When the scene changes between passes the same number may name another
// node: the events follow the node that was held or under the pointer.
TEST_F(picking, events_follow_the_node_when_the_scene_renumbers_it) {
    node* a = sensor(0);
    node* b_node = sensor(1);
    node* c = sensor(2);
    const struct {
        const char* what;
        viewer::event_type first;  // onto b, in the first scene
        viewer::event_type then;   // at b's place, in the second
        recorded_event expected;
    } cases[] = {
        {"a held node hears its release", viewer::button_press, viewer::button_release,
         {b_node, false, false, {}}},
        {"a node under the pointer hears it leave", viewer::mouse_move, viewer::mouse_move,
         {b_node, false, false, {}}},
    };
    for (const auto& k : cases) {
        show({{a, left_place}, {b_node, right_place}});
        v.over_sensitive = 0;
        send(k.first, right_box_x, middle);
        // b comes first now, out of sight, and c takes b's number and place.
        show({{b_node, vec3f(0, 8, 0)}, {c, right_place}});
        events.clear();
        // The pointer is now over c, which carries the number b_node had. Matching by number alone
        // would send b_node's release or leave to c.
        send(k.then, right_box_x, middle);
        ASSERT_FALSE(events.empty()) << k.what;
        EXPECT_EQ(events[0], k.expected) << k.what;
        // c may be told that the pointer is over it, but never that it is held or left, since
        // neither happened to it.
        for (const recorded_event& e : events) {
            if (e.sensor == c) {
                EXPECT_TRUE(e.is_over && !e.is_active) << k.what;
            }
        }
        // Lets go of anything still held, so the next case starts without a hold.
        send(viewer::button_release, 0, 0);
    }
}

}  // namespace
