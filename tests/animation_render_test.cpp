// Animated worlds through the real walk and the real viewer on an
// offscreen context, run on the headless world clock: things are where
// their authors put them at the times asked for. Also the conformance
// worlds of interpolators and bindable nodes, and zendra-render's --time,
// --frames and --step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "headless/world_clock.h"
#include "support/x3d_support.h"
#include "events/event_model.h"
#include "support/test_viewer.h"
#include "zendra/browser.h"
#include "zendra/image_io.h"
#include "zendra/scene.h"
#include "zendra/vrml_reader.h"

namespace {

using zendra::headless::world_clock;

// Plays small VRML worlds at chosen world times and checks both the node fields and the pixels
// that result. A test builds an `animated` from text or a file, asserts that its world was read,
// moves the clock with show_at and then compares a field, a pixel or the centre of the red area
// with a position computed by column_of. The conformance tests do the same with world files and
// skip when those files are absent. The last group runs the zendra-render program as a child
// process in a directory of its own and judges it by exit code and by the images it writes. All
// pictures are square, `side` pixels each way, and the pixel arithmetic depends on that.
constexpr int side = 100;

// A path without a slash gives ".", and one directly under the root gives an empty string, so
// appending "/name" to the result works in both cases.
std::string directory_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The conformance worlds lie beside the source tree, in shared/.
std::string conformance(const std::string& world) {
    // Three steps up from this source file: /a/zendra/tests/x.cpp becomes /a/zendra/tests, then
    // /a/zendra, then /a, and the worlds are looked for in /a/shared/conformance.
    return directory_of(directory_of(directory_of(__FILE__))) + "/shared/conformance/" + world;
}

struct rgb {
    int r = 0, g = 0, b = 0;
};

// The header has to be the first line of a VRML file, so callers pass the body without it.
zendra::read_result world_text(const std::string& body) {
    return zendra::read_vrml_string("#VRML V2.0 utf8\n" + body, "anim.wrl");
}

// A world shown by the real viewer, its clock run from 0.
struct animated {
    // Declaration order matters here: the clock is constructed from the viewer, so `v` must come
    // before `clock`.
    zendra::test::test_viewer v{side, side};
    zendra::browser b;
    world_clock clock{v};
    std::shared_ptr<zendra::scene> world;
    std::vector<std::string> messages;

    // The diagnostic callback is set before the scene, so whatever the browser reports from then
    // on lands in `messages`, behind the reader's own diagnostics. The callback holds `this`, so
    // the object has to stay where it was built.
    explicit animated(const zendra::read_result& r) {
        b.on_diagnostic([this](const std::string& m) { messages.push_back(m); });
        for (const auto& d : r.diagnostics) messages.push_back(d.to_string());
        world = r.scene;
        // A world that could not be read leaves the browser without scene or viewer. Tests
        // therefore assert `world` before they call named(), which dereferences it.
        if (!world) return;
        b.set_scene(world);
        b.attach(&v);
    }
    // Detaches while both members still exist; `b` and `v` are destroyed only after this body has
    // run.
    ~animated() { b.attach(nullptr); }

    // Events come first and the picture second, so the pixels show the state at t. Each object is
    // asked for rising times only.
    void show_at(double t) {
        clock.run_to(t);
        v.redraw();
    }
    rgb at(int x, int y) const {
        const auto p = v.pixel(x, y);
        return {p[0], p[1], p[2]};
    }
    zendra::node& named(const std::string& n) { return *world->named.at(n); }
    // The mean position of the mostly red pixels; (-1, -1) for none.
    std::pair<double, double> red_centre() const {
        // Four bytes per pixel, rows of `side` pixels one after the other. The limits on green and
        // blue keep white, cyan or grey surfaces out of the mean, so other shapes may be in view.
        const auto px = v.read_pixels();
        double sx = 0, sy = 0;
        int count = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const std::uint8_t* p = &px[std::size_t(y * side + x) * 4];
                if (p[0] > 100 && p[1] < 60 && p[2] < 60) {
                    sx += x;
                    sy += y;
                    ++count;
                }
            }
        // The count is tested before the division, so a picture without red gives (-1, -1) and
        // fails a comparison with a real column.
        return count ? std::make_pair(sx / count, sy / count) : std::make_pair(-1.0, -1.0);
    }
    // Searches for a part of a message, in those of the reader and of the browser alike.
    bool said(const std::string& part) const {
        for (const auto& m : messages)
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
};

// A red box seen from (0, 0, 10) with a 45 degree view: x = 0 is column 50,
// and one unit at z = 0 is this many pixels.
const double pixels_per_unit = side / 2 / (10 * std::tan(0.785398 / 2));
// The half pixel turns a position into a mean of column indices: a box centred on x = 0 covers,
// say, columns 47 to 52, whose mean is 49.5. With about 12.07 pixels to the unit, x = -1 gives
// 37.43 and x = 2 gives 73.64.
double column_of(double x) { return side / 2 + x * pixels_per_unit - 0.5; }

// `clock` is pasted in as the fields of the TimeSensor. The box goes to x = -2 + 4 * fraction, and
// stays at 0 until a first fraction arrives, since T has no translation of its own. Black diffuse
// and red emissive colour keep it red whatever the light. The Viewpoint must stay alone on the
// first line, because one test cuts that line off.
std::string moving_box(const std::string& clock) {
    return "Viewpoint { position 0 0 10 }\n"
           "DEF T Transform { children Shape {\n"
           "  appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }\n"
           "  geometry Box { size 0.5 0.5 0.5 } } }\n"
           "DEF C TimeSensor { " + clock + " }\n"
           "DEF P PositionInterpolator { key [0 1] keyValue [-2 0 0, 2 0 0] }\n"
           "ROUTE C.fraction_changed TO P.set_fraction\n"
           "ROUTE P.value_changed TO T.set_translation\n";
}

TEST(AnimationRender, AMovingBoxIsWhereItsKeysPutItAtEachTime) {
    struct at_time {
        const char* clock;
        double t;
        double x;
    };
    // For example, a cycle of 4 at time 5 is one second into its second round: fraction 0.25, so x
    // = -2 + 4 * 0.25 = -1. The clock stopped at 2 after starting at 1 has the same fraction and
    // keeps it until time 30.
    const at_time cases[] = {
        {"cycleInterval 4 loop TRUE", 0, -2},
        {"cycleInterval 4 loop TRUE", 1, -1},
        {"cycleInterval 4 loop TRUE", 3, 1},
        {"cycleInterval 4 loop TRUE", 5, -1},  // the second cycle
        // A one-shot clock that started and stopped before the time asked
        // for shows its end state.
        {"startTime 1 cycleInterval 2", 0.5, 0},  // not started: where the file put it
        {"startTime 1 cycleInterval 2", 2, 0},
        {"startTime 1 cycleInterval 2", 10, 2},
        // Cut short by stopTime a quarter of the way through.
        {"startTime 1 stopTime 2 cycleInterval 4 loop TRUE", 30, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clock << " at " << c.t);
        // A fresh world for each case, so its clock starts from 0 again and no earlier case has
        // moved the box.
        animated a(world_text(moving_box(c.clock)));
        ASSERT_TRUE(a.world);
        a.show_at(c.t);
        // The field shows that the events arrived, the red centre below that the moved box was
        // also drawn there. The row must not change, as the keys differ in x alone.
        EXPECT_NEAR(a.named("T").get<zendra::vec3f>("translation").x, c.x, 1e-4);
        const auto centre = a.red_centre();
        EXPECT_NEAR(centre.first, column_of(c.x), 1.0);
        EXPECT_NEAR(centre.second, side / 2 - 0.5, 1.0);
    }
}

TEST(AnimationRender, ColoursAndOrientationsAreInterpolatedTheStandardWay) {
    animated a(world_text(
        "Viewpoint { position 0 0 10 }\n"
        "Shape { appearance Appearance { material DEF M Material { diffuseColor 0 0 0 } }\n"
        "        geometry Box { size 1 1 1 } }\n"
        "DEF R Transform { children Transform { translation 2 0 0 children Shape {\n"
        "  appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }\n"
        "  geometry Box { size 0.5 0.5 0.5 } } } }\n"
        "DEF C TimeSensor { cycleInterval 2 loop TRUE }\n"
        "DEF K ColorInterpolator { key [0 1] keyValue [0 0 1, 0 1 0] }\n"
        "DEF O OrientationInterpolator { key [0 1] keyValue [0 0 1 0, 0 0 1 4.712389] }\n"
        "ROUTE C.fraction_changed TO K.set_fraction\n"
        "ROUTE C.fraction_changed TO O.set_fraction\n"
        "ROUTE K.value_changed TO M.set_emissiveColor\n"
        "ROUTE O.value_changed TO R.set_rotation\n"));
    ASSERT_TRUE(a.world);
    a.show_at(1);
    // Blue to green through cyan, not the dark blue-green of RGB.
    const rgb mid = a.at(side / 2, side / 2);
    // The blend goes through hue: halfway from blue (240 degrees) to green (120) is 180, full
    // cyan, with green and blue both near 255. A plain mean of the two colours would give only
    // about 127 for each.
    EXPECT_GT(mid.g, 240);
    EXPECT_GT(mid.b, 240);
    EXPECT_LT(mid.r, 15);
    // 0 to 270 degrees about z goes the shorter way, through -45 degrees:
    // the small box is below and right of the middle, not above and left.
    const auto centre = a.red_centre();
    // The small box sits 2 units from the axis, so at -45 degrees it is 2 * sqrt(0.5) = 1.41 units
    // right of the middle and as far below it. That is about 17 pixels each way; it is added to
    // the row because rows are counted downward here.
    const double d = 2 * std::sqrt(0.5);
    EXPECT_NEAR(centre.first, column_of(d), 1.5);
    EXPECT_NEAR(centre.second, side / 2 - 0.5 + d * pixels_per_unit, 1.5);
}

TEST(AnimationRender, AClickOnTheWorldClockStartsAClockAtWorldTime) {
    animated a(world_text(
        "Viewpoint { position 0 0 10 }\n"
        "DEF T Transform { children [ DEF S TouchSensor {} Shape {\n"
        "  appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }\n"
        "  geometry Box { size 0.5 0.5 0.5 } } ] }\n"
        "DEF C TimeSensor { cycleInterval 2 }\n"
        "DEF P PositionInterpolator { key [0 1] keyValue [0 0 0, 2 0 0] }\n"
        "ROUTE S.touchTime TO C.set_startTime\n"
        "ROUTE C.fraction_changed TO P.set_fraction\n"
        "ROUTE P.value_changed TO T.set_translation\n"));
    ASSERT_TRUE(a.world);
    a.show_at(3);
    // The clock neither loops nor has a start time set, so it must not have run yet. Had it played
    // its two seconds already, the box would stand at 2.
    EXPECT_EQ(a.named("T").get<zendra::vec3f>("translation").x, 0.0f) << "moved before the click";
    // A click on the box through the viewer's own input, as a window sends it.
    using viewer = zendra::gl::viewer;
    // The pointer is first moved onto the box, then pressed and released at the same pixel. The
    // box is still at the origin, so the middle of the window hits it.
    for (viewer::event_type e : {viewer::mouse_move, viewer::button_press, viewer::button_release}) {
        viewer::event_info info{e, 0, side / 2, side / 2};
        a.v.input(&info);
    }
    // The touch carries world time 3 (not the wall clock's time), so the
    // clock runs from 3: at 4 it is half way.
    EXPECT_EQ(a.named("S").get<double>("touchTime"), 3.0);
    // One second after the click in a cycle of 2 gives fraction 0.5, and the keys 0 and 2 put the
    // box at x = 1.
    a.show_at(4);
    EXPECT_NEAR(a.named("T").get<zendra::vec3f>("translation").x, 1.0f, 1e-4);
    EXPECT_NEAR(a.red_centre().first, column_of(1), 1.0);
}

TEST(AnimationRender, NodesNobodyRunsAreReportedAsNotSupported) {
    animated a(world_text(moving_box("loop TRUE") +
                          "Shape { appearance Appearance { texture MovieTexture {} }\n"
                          "        geometry Box {} }\n"
                          "Sound { source AudioClip { } }\n"
                          "DEF S ScalarInterpolator {}\n"));
    // Messages are read only after a frame has been drawn, so those from reading, from running and
    // from drawing are all in the list.
    a.show_at(0.5);
    EXPECT_TRUE(a.said("node type MovieTexture is not supported"));
    EXPECT_FALSE(a.said("Sound"));
    EXPECT_FALSE(a.said("AudioClip"));
    EXPECT_FALSE(a.said("TimeSensor"));
    // The word matches both the routed PositionInterpolator and the ScalarInterpolator that no
    // route touches, so neither may be reported.
    EXPECT_FALSE(a.said("Interpolator"));
    EXPECT_FALSE(a.said("not rendered"));
}

TEST(AnimationRender, TheAnimatedExampleMovesWithoutMessages) {
    // Two steps up from this file lead to the source root, which holds examples/.
    const std::string example =
        directory_of(directory_of(__FILE__)) + "/examples/animation.wrl";
    animated a(zendra::read_vrml_file(example));
    ASSERT_TRUE(a.world);
    a.show_at(0);
    const auto first = a.v.read_pixels();
    a.show_at(1.5);
    EXPECT_NE(a.v.read_pixels(), first);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(a.messages.empty()) << a.messages.front();
}

// --- the conformance worlds ---

TEST(AnimationConformance, RepeatedKeysStepAndNeverInterpolateBetweenTheirValues) {
    const std::string position = conformance("Interpolators/PositionInterpolator/samekeys.wrl");
    if (access(position.c_str(), R_OK) != 0) GTEST_SKIP() << "no conformance worlds";
    // Cutting three characters removes "wrl" and keeps the dot, so the second round reads the same
    // world as samekeys.x3d. It is passed over where XML reading is not supported.
    for (const std::string& file : {position, position.substr(0, position.size() - 3) + "x3d"}) {
        SCOPED_TRACE("PositionInterpolator: moves in x, then y, never in z: " + file);
        if (file.size() > 4 && file.substr(file.size() - 4) == ".x3d" && !zendra::test::x3d_xml_supported())
            continue;
        animated a(zendra::read_vrml_file(file));
        ASSERT_TRUE(a.world);
        bool moved_x = false, moved_y = false;
        // Samples 0 to 5 seconds in steps of 0.05. Only the clock is moved and nothing is redrawn,
        // as the field alone is checked.
        for (int i = 0; i <= 100; ++i) {
            a.clock.run_to(i * 0.05);
            const zendra::vec3f p = a.named("TRANS").get<zendra::vec3f>("translation");
            // An exact zero is asked for: any blend across the repeated keys that brought in z
            // would show up here.
            EXPECT_EQ(p.z, 0.0f) << "at " << i * 0.05;
            moved_x = moved_x || std::fabs(p.x) > 1.5f;
            moved_y = moved_y || std::fabs(p.y) > 1.5f;
        }
        EXPECT_TRUE(moved_x);
        EXPECT_TRUE(moved_y);
    }
    {
        SCOPED_TRACE("ColorInterpolator: red, then blue, never green");
        animated a(zendra::read_vrml_file(conformance("Interpolators/ColorInterpolator/samekeys.wrl")));
        ASSERT_TRUE(a.world);
        std::vector<rgb> seen;
        // The two middle times lie close together, 2.4 and 2.6, to catch a colour that appears
        // only briefly at the change. They are checked for green alone; red and blue are judged at
        // the first and last time.
        for (double t : {1.0, 2.4, 2.6, 4.0}) {
            a.show_at(t);
            seen.push_back(a.at(side / 2, side / 2));
            EXPECT_LT(seen.back().g, 40) << "green at " << t;
        }
        EXPECT_GT(seen[0].r, 100);
        EXPECT_GT(seen[3].b, 100);
        EXPECT_LT(seen[3].r, 40);
    }
}

TEST(AnimationConformance, SwitchedOutInterpolatorsKeepAnimating) {
    for (const char* kind : {"Color", "Coordinate", "Normal", "Orientation", "Position", "Scalar"}) {
        const std::string path =
            conformance(std::string("Interpolators/") + kind + "Interpolator/hierarchy.wrl");
        // The skip leaves the whole test, so one missing world ends the loop over the kinds as
        // well.
        if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "no conformance worlds";
        SCOPED_TRACE(path);
        animated a(zendra::read_vrml_file(path));
        ASSERT_TRUE(a.world);
        a.show_at(0.7);
        // Only a difference between two times is asked for, so this tells that something moved but
        // not whether it moved correctly.
        const auto first = a.v.read_pixels();
        a.show_at(1.9);
        EXPECT_NE(a.v.read_pixels(), first) << "the picture did not change";
    }
}

TEST(AnimationConformance, AClickToStartWorldWaitsForItsClick) {
    const std::string path = conformance("Lights/DirectionalLight/test_ambientcom.wrl");
    if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "no conformance worlds";
    animated a(zendra::read_vrml_file(path));
    ASSERT_TRUE(a.world);
    a.show_at(0.5);
    const auto still = a.v.read_pixels();
    a.show_at(5);
    EXPECT_EQ(a.v.read_pixels(), still) << "its clocks ran without the click";
    // The click, as the TouchSensor sends it: the light's animation runs.
    a.b.event_model().inject(a.named("the-touch"), "touchTime", 5.0, 5.0);
    a.show_at(9);
    EXPECT_NE(a.v.read_pixels(), still);
}

TEST(AnimationConformance, FogFollowsItsColourInterpolatorAndTheFirstFogIsBound) {
    const std::string colour = conformance("BindableNodes/Fog/color.wrl");
    if (access(colour.c_str(), R_OK) != 0) GTEST_SKIP() << "no conformance worlds";
    animated a(zendra::read_vrml_file(colour));
    ASSERT_TRUE(a.world);
    a.show_at(0.1);
    const rgb early = a.at(side / 2, side / 2);
    a.show_at(2.6);
    const rgb later = a.at(side / 2, side / 2);
    // Channels are compared with each other rather than with fixed values, so the exact strength
    // of the fog does not matter.
    EXPECT_GT(early.r, early.b) << "red at first";
    EXPECT_GT(later.g + later.b, later.r) << "towards green and blue later";

    animated two(zendra::read_vrml_file(conformance("BindableNodes/Fog/default_binding_two.wrl")));
    ASSERT_TRUE(two.world);
    two.show_at(1);
    const rgb box = two.at(side / 2, side / 2);
    EXPECT_GT(box.r, box.b) << "the first Fog, red, is bound";
}

// --- zendra-render ---

std::string zendra_render() {
    // readlink adds no terminating zero, so the string is built from the returned length. From
    // build/tests/name the two steps up give build/zendra-render. If the link cannot be read, the
    // path becomes ./zendra-render.
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    const std::string self = n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
    return directory_of(directory_of(self)) + "/zendra-render";
}

int run(const std::string& command) {
    // system() returns a wait status, not the exit code. A command that did not end by exiting
    // gives -1, which cannot be taken for the 0 or 2 the tests expect.
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AnimationRenderApp, TimeFramesAndStepWriteANumberedSequence) {
    const std::string program = zendra_render();
    if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << program;
    // The process id keeps test processes running at the same time out of each other's
    // directories.
    const std::string dir = "/tmp/zendra-anim-" + std::to_string(getpid());
    ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
    const std::string world = dir + "/box.wrl";
    // The temporary stream is destroyed at the end of this statement, so the file is complete
    // before the program reads it.
    std::ofstream(world) << "#VRML V2.0 utf8\n" << moving_box("cycleInterval 4 loop TRUE");
    const std::string size = " --size " + std::to_string(side) + "x" + std::to_string(side);
    ASSERT_EQ(run(program + " " + world + size + " --time 1 --frames 3 --step 1 -o " + dir + "/f.png"),
              0);
    for (int k = 0; k < 3; ++k) {
        zendra::image img;
        // Frame numbers have four digits and count from 0: f.png becomes f-0000.png, f-0001.png
        // and f-0002.png. The fixed zeros here serve for k below 10.
        const std::string frame = dir + "/f-000" + std::to_string(k) + ".png";
        ASSERT_TRUE(zendra::load_image_file(frame, img)) << frame;
        // Frame k is world time 1 + k: the box at x = -1 + k. Rows come
        // bottom-up; the middle row serves either way.
        double sum = 0;
        int count = 0;
        for (std::size_t x = 0; x < img.width; ++x) {
            // Indexes by the image's own width and component count, so the check works with or
            // without an alpha channel.
            const unsigned char* p = img.data() + ((img.height / 2) * img.width + x) * img.components;
            if (p[0] > 100 && p[1] < 60) {
                sum += double(x);
                ++count;
            }
        }
        // Must stop the test here, since the next line divides by the count.
        ASSERT_GT(count, 0) << frame;
        EXPECT_NEAR(sum / count, column_of(-1 + k), 1.0) << frame;
    }
    // A single picture at a time, and bad times refused before any drawing.
    EXPECT_EQ(run(program + " " + world + size + " --time 2.5 -o " + dir + "/one.png"), 0);
    EXPECT_EQ(access((dir + "/one.png").c_str(), R_OK), 0);
    // 1e400 is beyond the range of a double, and the bare --time has no number after it. The last
    // two give --step without --time or without --frames. Each must end with exit code 2.
    for (const char* bad : {"--time -1", "--time nan", "--time inf", "--time 1e400", "--time x",
                            "--time", "--time 1 --frames 2 --step 0", "--step 1",
                            "--time 1 --step 1"})
        EXPECT_EQ(run(program + " " + world + " " + bad + " -o " + dir + "/bad.png"), 2) << bad;
    std::system(("rm -rf " + dir).c_str());
}

// A file that cannot be opened gives an empty string instead of an error.
std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AnimationRenderApp, WithoutATimeTheWorldIsShownAtTimeZeroTheSameOnEveryRun) {
    const std::string program = zendra_render();
    if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << program;
    const std::string dir = "/tmp/zendra-anim-zero-" + std::to_string(getpid());
    ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
    const std::string world = dir + "/box.wrl";
    std::ofstream(world) << "#VRML V2.0 utf8\n" << moving_box("cycleInterval 4 loop TRUE");
    const std::string size = " --size " + std::to_string(side) + "x" + std::to_string(side);
    for (const char* image : {"first", "second", "third"})
        ASSERT_EQ(run(program + " " + world + size + " -o " + dir + "/" + image + ".png"), 0);
    ASSERT_EQ(run(program + " " + world + size + " --time 0 -o " + dir + "/zero.png"), 0);
    ASSERT_EQ(run(program + " " + world + size + " --time 1 -o " + dir + "/later.png"), 0);
    const std::string first = bytes_of(dir + "/first.png");
    // Without this, pictures that were never written would all read as empty and compare equal
    // below.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(bytes_of(dir + "/second.png"), first);
    EXPECT_EQ(bytes_of(dir + "/third.png"), first);
    EXPECT_EQ(bytes_of(dir + "/zero.png"), first);
    EXPECT_NE(bytes_of(dir + "/later.png"), first);  // the world does move

    // Scripts that draw lots or read the date do the same on every run.
    const std::string lots = dir + "/lots.wrl";
    // The script sets T's translation once, from a random number and the date, so another draw or
    // date would give the box another place. The clock does not loop here, so it does not start by
    // itself and overwrite that place.
    std::ofstream(lots) << "#VRML V2.0 utf8\n" << moving_box("cycleInterval 4")
                        << "DEF S Script { eventOut SFVec3f place url \"javascript: function "
                           "initialize() { place = new SFVec3f(Math.random() * 4 - 2, "
                           "Math.random() * 4 - 2 + Date.now() % 1000, 0); }\" }\n"
                           "ROUTE S.place TO T.set_translation\n";
    for (const char* image : {"lots1", "lots2"})
        ASSERT_EQ(run(program + " " + lots + size + " -o " + dir + "/" + image + ".png"), 0);
    EXPECT_EQ(bytes_of(dir + "/lots1.png"), bytes_of(dir + "/lots2.png"));
    std::system(("rm -rf " + dir).c_str());
}

TEST(AnimationRenderApp, AWorldWithoutAViewpointIsFramedOnceAsItOpens) {
    const std::string program = zendra_render();
    if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << program;
    const std::string dir = "/tmp/zendra-anim-frame-" + std::to_string(getpid());
    ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
    // A box sliding past a still one, and no Viewpoint: framed anew at
    // each time, the slide would vanish from single pictures.
    std::string scene = moving_box("cycleInterval 4 loop TRUE");
    // Drops the first line, up to and including its line break, which is where moving_box puts the
    // Viewpoint.
    scene = scene.substr(scene.find('\n') + 1);  // without its Viewpoint
    const std::string world = dir + "/slide.wrl";
    std::ofstream(world) << "#VRML V2.0 utf8\n"
                         << scene
                         << "Transform { translation 0 -2 0 children Shape { geometry Box {} } }\n";
    const std::string size = " --size " + std::to_string(side) + "x" + std::to_string(side);
    // Frames at 0, 0.5 and 1, with the box at x = -2, -1.5 and -1. The loop below draws the same
    // three times as separate runs, and each must match its frame byte for byte.
    ASSERT_EQ(run(program + " " + world + size + " --time 0 --frames 3 --step 0.5 -o " + dir +
                  "/seq.png"),
              0);
    for (const char* when : {"0", "0.5", "1"})
        ASSERT_EQ(run(program + " " + world + size + " --time " + when + " -o " + dir + "/at-" +
                      when + ".png"),
                  0);
    EXPECT_EQ(bytes_of(dir + "/at-0.png"), bytes_of(dir + "/seq-0000.png"));
    EXPECT_EQ(bytes_of(dir + "/at-0.5.png"), bytes_of(dir + "/seq-0001.png"));
    EXPECT_EQ(bytes_of(dir + "/at-1.png"), bytes_of(dir + "/seq-0002.png"));
    // Shows that the slide is visible at all; otherwise the equalities above would also hold for a
    // still picture.
    EXPECT_NE(bytes_of(dir + "/at-1.png"), bytes_of(dir + "/at-0.png"));
    // A sequence from a later time is framed as the world opened too.
    ASSERT_EQ(run(program + " " + world + size + " --time 1 --frames 1 -o " + dir + "/late.png"),
              0);
    // Even a sequence of one frame gets a numbered name.
    EXPECT_EQ(bytes_of(dir + "/late-0000.png"), bytes_of(dir + "/at-1.png"));
    std::system(("rm -rf " + dir).c_str());
}

}  // namespace
