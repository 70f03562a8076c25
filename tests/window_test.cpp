// zendra-view in a real window on a private X server (Xvfb): keys and
// drags change what the window shows, a click on a TouchSensor's box
// prints its events, and the program exits with status 0 when its window
// is closed or Escape is pressed. Skipped when Xvfb or xdotool is missing.
//
// The waits below poll with generous upper bounds; nothing is asserted
// about how long anything takes.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <type_traits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "script/limits.h"
#include "text/font_source.h"

namespace {

constexpr auto poll_interval = std::chrono::milliseconds(100);
constexpr auto longest_wait = std::chrono::seconds(30);
constexpr int window_size = 200;

// --- processes ---

bool on_path(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string directory_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string this_executable() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A window's picture: its pixel values row by row; empty when unreadable.
using picture = std::vector<unsigned long>;

std::size_t distinct_colours(const picture& p) {
    return std::set<unsigned long>(p.begin(), p.end()).size();
}

// Xlib, opened at run time so that the test executable links no X library
// and needs no X tools besides Xvfb and xdotool.
class x_display {
public:
    explicit x_display(const std::string& name) {
        library_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!library_) return;
        bool found = true;
        auto load = [&](auto& f, const char* symbol) {
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(library_, symbol));
            found = found && f;
        };
        load(open_display_, "XOpenDisplay");
        load(close_display_, "XCloseDisplay");
        load(set_error_handler_, "XSetErrorHandler");
        load(get_window_attributes_, "XGetWindowAttributes");
        load(get_image_, "XGetImage");
        load(translate_coordinates_, "XTranslateCoordinates");
        load(intern_atom_, "XInternAtom");
        load(send_event_, "XSendEvent");
        load(sync_, "XSync");
        if (!found) return;
        // The default handler ends the process on a window that went away.
        set_error_handler_([](Display*, XErrorEvent*) { return 0; });
        display_ = open_display_(name.c_str());
    }
    ~x_display() {
        if (display_) close_display_(display_);
        if (library_) dlclose(library_);
    }
    x_display(const x_display&) = delete;
    x_display& operator=(const x_display&) = delete;

    bool ok() const { return display_ != nullptr; }

    // Read from the root window where the window lies on the screen: a
    // window's own image is refused when any of it is off the screen.
    picture pixels(Window w) {
        picture p;
        XWindowAttributes a;
        if (!display_ || !get_window_attributes_(display_, w, &a) || a.map_state != IsViewable)
            return p;
        int x = 0, y = 0;
        Window child;
        if (!translate_coordinates_(display_, w, a.root, 0, 0, &x, &y, &child)) return p;
        const int left = std::max(x, 0), top = std::max(y, 0);
        const int right = std::min(x + a.width, WidthOfScreen(a.screen));
        const int bottom = std::min(y + a.height, HeightOfScreen(a.screen));
        if (right <= left || bottom <= top) return p;
        XImage* image = get_image_(display_, a.root, left, top, static_cast<unsigned>(right - left),
                                   static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
        if (!image) return p;
        for (int row = 0; row < bottom - top; ++row)
            for (int column = 0; column < right - left; ++column)
                p.push_back(XGetPixel(image, column, row));
        XDestroyImage(image);
        return p;
    }

    // What a window manager's close button sends.
    bool close(Window w) {
        if (!display_) return false;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = intern_atom_(display_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(intern_atom_(display_, "WM_DELETE_WINDOW", False));
        const Status sent = send_event_(display_, w, False, NoEventMask, &e);
        sync_(display_, False);
        return sent != 0;
    }

private:
    void* library_ = nullptr;
    Display* display_ = nullptr;
    Display* (*open_display_)(const char*) = nullptr;
    int (*close_display_)(Display*) = nullptr;
    XErrorHandler (*set_error_handler_)(XErrorHandler) = nullptr;
    Status (*get_window_attributes_)(Display*, Window, XWindowAttributes*) = nullptr;
    XImage* (*get_image_)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long,
                          int) = nullptr;
    Bool (*translate_coordinates_)(Display*, Window, Window, int, int, int*, int*,
                                   Window*) = nullptr;
    Atom (*intern_atom_)(Display*, const char*, Bool) = nullptr;
    Status (*send_event_)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*sync_)(Display*, Bool) = nullptr;
};

bool wait_for(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + longest_wait;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(poll_interval);
    }
    return condition();
}

// A child process that the test started; stopped by its id if still alive.
class child {
public:
    // Runs argv with stdout to `out` (or inherited) and extra environment.
    child(const std::vector<std::string>& argv, const std::string& out,
          const std::vector<std::string>& env) {
        pid_ = fork();
        if (pid_ != 0) return;
        if (!out.empty()) {
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) dup2(fd, STDOUT_FILENO);
        }
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    ~child() { stop(); }
    child(const child&) = delete;
    child& operator=(const child&) = delete;

    pid_t pid() const { return pid_; }

    // True once the process has ended; its exit status in `status`.
    bool ended(int& status) {
        if (pid_ <= 0) return true;
        int raw = 0;
        if (waitpid(pid_, &raw, WNOHANG) != pid_) return false;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        pid_ = 0;
        return true;
    }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
};

const char touch_scene[] = R"(#VRML V2.0 utf8
Viewpoint { position 0 0 10 }
Background { skyColor [ 0.1 0.1 0.3 ] }
Group {
  children [
    DEF Touch TouchSensor {}
    Shape {
      appearance Appearance {
        material Material { diffuseColor 1 0.2 0.2 emissiveColor 0.6 0.1 0.1 }
      }
      geometry Box { size 4 4 4 }
    }
  ]
}
)";

// A private X server, zendra-view on it showing the TouchSensor scene, and
// the tools to drive it.
class window_session : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!on_path(tool)) GTEST_SKIP() << tool << " is not installed";
        program_ = directory_of(directory_of(this_executable())) + "/zendra-view";
        if (access(program_.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << program_;

        char dir_template[] = "/tmp/zendra-window-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir_template), nullptr);
        dir_ = dir_template;
        scene_ = dir_ + "/touch.wrl";
        std::ofstream(scene_) << touch_scene;

        start_server();
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    }

    void TearDown() override {
        view_.reset();
        xlib_.reset();
        server_.reset();
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    void start_server() {
        // Xvfb picks a free display itself and writes its number to a file.
        const std::string number_file = dir_ + "/display";
        const std::string script = "exec Xvfb -displayfd 3 -screen 0 320x240x24 -nolisten tcp "
                                   "3>'" + number_file + "' 2>/dev/null";
        server_ = std::make_unique<child>(std::vector<std::string>{"sh", "-c", script}, "",
                                          std::vector<std::string>{});
        if (!wait_for([&] { return read_file(number_file).find('\n') != std::string::npos; }))
            return;
        std::string number = read_file(number_file);
        number.erase(number.find('\n'));
        display_ = ":" + number;
        display_env_ = "DISPLAY=" + display_;
        xlib_ = std::make_unique<x_display>(display_);
        if (!xlib_->ok()) display_.clear();
    }

    // Runs a command on the private display; its standard output, binary
    // safe.
    std::string x(const std::string& command) {
        const std::string line = "DISPLAY=" + display_ + " " + command + " 2>/dev/null";
        std::string output;
        if (FILE* p = popen(line.c_str(), "r")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
            pclose(p);
        }
        return output;
    }

    // In sanitized builds the X and GL drivers leave allocations behind at
    // exit from libraries already unloaded, which the leak checker cannot
    // tell from ours; it would turn every clean exit into a failure. Other
    // sanitizer reports still end the program with an error.
    std::vector<std::string> child_environment() const {
        const char* inherited = std::getenv("ASAN_OPTIONS");
        std::string asan = "ASAN_OPTIONS=";
        if (inherited && *inherited) asan += std::string(inherited) + ":";
        asan += "detect_leaks=0";
        return {display_env_, asan};
    }

    // Starts zendra-view; false when it ends before its window shows.
    bool start_view(const std::vector<std::string>& extra) {
        std::vector<std::string> argv = {program_, "--size",
                                         std::to_string(window_size) + "x" +
                                             std::to_string(window_size)};
        argv.insert(argv.end(), extra.begin(), extra.end());
        output_ = dir_ + "/stdout";
        view_ = std::make_unique<child>(argv, output_, child_environment());
        int status = 0;
        bool ended = false;
        wait_for([&] {
            window_ = x("xdotool search --onlyvisible --name zendra-view");
            window_ = window_.substr(0, window_.find('\n'));
            ended = view_->ended(status);
            return !window_.empty() || ended;
        });
        return !window_.empty() && !ended;
    }

    picture screenshot() { return xlib_ ? xlib_->pixels(window_id()) : picture(); }

    Window window_id() const { return std::strtoul(window_.c_str(), nullptr, 10); }

    // Waits for the picture to differ from `before` and then to stay the
    // same between two looks; the settled picture, or `before`.
    picture changed_from(const picture& before) {
        picture previous, now;
        const bool settled = wait_for([&] {
            previous = now;
            now = screenshot();
            return !now.empty() && now != before && now == previous;
        });
        return settled ? now : before;
    }

    // The first settled picture with the scene in it: until the first frame
    // is swapped in (later with a multisampled visual, whose first frame
    // compiles more) the window shows a blank that may look settled.
    picture first_drawn() {
        picture p;
        wait_for([&] {
            p = changed_from({});
            return distinct_colours(p) >= 2;
        });
        return p;
    }

    // Pointer actions through XTEST, the way a real mouse moves.
    void move_to(int px, int py) {
        x("xdotool mousemove --window " + window_ + " " + std::to_string(px) + " " +
          std::to_string(py));
    }

    // The sensor events zendra-view has printed so far.
    std::vector<std::string> sensor_lines() const {
        std::istringstream lines(read_file(output_));
        std::vector<std::string> events;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("sensor ", 0) == 0) events.push_back(line);
        return events;
    }

    int wait_exit() {
        int status = -1;
        if (!wait_for([&] { return view_->ended(status); })) return -1;
        return status;
    }

    std::string program_, dir_, scene_, output_;
    std::string display_, display_env_, window_;
    std::unique_ptr<child> server_, view_;
    std::unique_ptr<x_display> xlib_;
};

TEST_F(window_session, keys_and_drags_change_the_picture_and_closing_exits_cleanly) {
    ASSERT_TRUE(start_view({scene_})) << "no window appeared";
    const picture first = first_drawn();
    ASSERT_FALSE(first.empty()) << "no screenshot";
    // The box on the background, not an empty window.
    EXPECT_GE(distinct_colours(first), 2u);

    move_to(20, 20);
    x("xdotool key w");  // wireframe
    const picture wire = changed_from(first);
    EXPECT_NE(wire, first) << "the w key did not change the picture";

    // A rotation drag that starts on the background, away from the box.
    move_to(20, 20);
    x("xdotool mousedown 1");
    for (int step = 1; step <= 4; ++step) move_to(20 + 15 * step, 20 + 10 * step);
    x("xdotool mouseup 1");
    const picture turned = changed_from(wire);
    EXPECT_NE(turned, wire) << "the drag did not change the picture";

    ASSERT_TRUE(xlib_->close(window_id()));
    EXPECT_EQ(wait_exit(), 0);
}

TEST_F(window_session, a_click_on_a_sensitive_box_prints_its_events_and_escape_quits) {
    ASSERT_TRUE(start_view({scene_})) << "no window appeared";
    ASSERT_GE(distinct_colours(first_drawn()), 2u) << "the scene was not drawn";

    const int centre = window_size / 2;
    move_to(centre, centre);
    x("xdotool click 1");
    ASSERT_TRUE(wait_for([&] {
        return read_file(output_).find("isActive=0") != std::string::npos;
    })) << "printed: " << read_file(output_);

    const std::vector<std::string> events = sensor_lines();
    ASSERT_FALSE(events.empty());

    // The pointer arrives over the box, presses on it and lets go.
    bool over = false, pressed = false, released = false;
    for (const std::string& e : events) {
        EXPECT_EQ(e.rfind("sensor Touch ", 0), 0u) << e;
        EXPECT_NE(e.find(" hitPoint="), std::string::npos) << e;
        if (e.find("isOver=1 isActive=0") != std::string::npos && !pressed) over = true;
        if (e.find("isOver=1 isActive=1") != std::string::npos) pressed = true;
        if (pressed && e.find("isActive=0") != std::string::npos) released = true;
    }
    EXPECT_TRUE(over);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(released);

    x("xdotool key Escape");
    EXPECT_EQ(wait_exit(), 0);
}

// Wireframe draws only the edges, but the pointer still picks the faces.
TEST_F(window_session, in_wireframe_a_click_on_the_face_of_the_box_still_presses_it) {
    ASSERT_TRUE(start_view({scene_})) << "no window appeared";
    const picture first = first_drawn();
    ASSERT_GE(distinct_colours(first), 2u) << "the scene was not drawn";
    move_to(2, 2);
    x("xdotool key w");
    ASSERT_NE(changed_from(first), first) << "no wireframe";

    const int centre = window_size / 2;
    move_to(centre, centre);
    x("xdotool click 1");
    EXPECT_TRUE(wait_for([&] {
        return read_file(output_).find("isOver=1 isActive=1") != std::string::npos;
    })) << "printed: " << read_file(output_);
    for (const std::string& e : sensor_lines()) EXPECT_EQ(e.rfind("sensor Touch ", 0), 0u) << e;

    x("xdotool key Escape");
    EXPECT_EQ(wait_exit(), 0);
}

// The conformance worlds start their animations when a label is clicked:
// the glyphs of a Text under a TouchSensor are what the pointer hits.
TEST_F(window_session, a_click_on_a_text_label_prints_its_events) {
    if (!zendra::text::font_source::instance().available()) GTEST_SKIP() << "Text is not drawn";
    const std::string label = dir_ + "/label.wrl";
    std::ofstream(label) << "#VRML V2.0 utf8\nViewpoint { position 0 0 10 }\n"
                            "Group { children [ DEF Label TouchSensor {}\n"
                            "  Shape { appearance Appearance { material Material { emissiveColor 1 1 0 } }\n"
                            "    geometry Text { string \"\xE2\x96\x88\xE2\x96\x88\" fontStyle FontStyle {\n"
                            "      size 4 family \"SANS\" justify [\"MIDDLE\" \"MIDDLE\"] } } } ] }\n";
    ASSERT_TRUE(start_view({label})) << "no window appeared";
    ASSERT_GE(distinct_colours(first_drawn()), 2u) << "the label was not drawn";
    const int centre = window_size / 2;
    move_to(centre, centre);
    x("xdotool click 1");
    EXPECT_TRUE(wait_for([&] {
        const std::string out = read_file(output_);
        return out.find("sensor Label isOver=1 isActive=1") != std::string::npos &&
               out.find("isActive=0") != std::string::npos;
    })) << "printed: " << read_file(output_);
    x("xdotool key Escape");
    EXPECT_EQ(wait_exit(), 0);
}

// A box that a click sets turning: a TouchSensor's touchTime starts a
// one-shot clock, whose rotation the window shows as it runs, by itself.
const char click_to_turn_scene[] = R"(#VRML V2.0 utf8
Viewpoint { position 0 0 10 }
Background { skyColor [ 0.1 0.1 0.3 ] }
DEF Turn Transform {
  children [
    DEF Touch TouchSensor {}
    Shape {
      appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0.2 0.2 } }
      geometry Box { size 5 1 1 }
    }
  ]
}
DEF Clock TimeSensor { cycleInterval 3 }
DEF Spin OrientationInterpolator { key [0 1] keyValue [0 0 1 0, 0 0 1 1.5] }
ROUTE Touch.touchTime TO Clock.set_startTime
ROUTE Clock.fraction_changed TO Spin.set_fraction
ROUTE Spin.value_changed TO Turn.set_rotation
)";

TEST_F(window_session, a_click_starts_a_clock_and_the_window_animates_by_itself) {
    const std::string world = dir_ + "/turn.wrl";
    std::ofstream(world) << click_to_turn_scene;
    ASSERT_TRUE(start_view({world})) << "no window appeared";
    const picture still = changed_from({});
    ASSERT_GE(distinct_colours(still), 2u) << "the scene was not drawn";

    const int centre = window_size / 2;
    move_to(centre, centre);
    x("xdotool click 1");
    // With no further input the picture keeps changing while the clock
    // runs: at least two different pictures after the click...
    std::set<picture> seen;
    ASSERT_TRUE(wait_for([&] {
        const picture now = screenshot();
        if (!now.empty() && now != still) seen.insert(now);
        return seen.size() >= 3;
    })) << "the window did not animate";
    // ...and it comes to rest at the end of the one cycle.
    const picture rest = changed_from(still);
    EXPECT_NE(rest, still);
    x("xdotool key Escape");
    EXPECT_EQ(wait_exit(), 0);
}

// The red pixels of a window's picture (24-bit TrueColor, 0xRRGGBB): their
// mean column and how many columns hold any.
struct red_pixels {
    double column = -1;
    int columns = 0;
};

red_pixels red_in(const picture& p) {
    red_pixels r;
    // The window is square, though the screen may clip a row and column.
    const auto width = std::size_t(std::lround(std::sqrt(double(p.size()))));
    if (width == 0 || width * width != p.size()) return r;
    double sum = 0;
    int count = 0;
    std::vector<bool> seen(width, false);
    for (std::size_t i = 0; i < p.size(); ++i) {
        const unsigned long red = (p[i] >> 16) & 0xff, green = (p[i] >> 8) & 0xff,
                            blue = p[i] & 0xff;
        if (red > 150 && green < 80 && blue < 80) {
            const int column = int(i % width);
            sum += column;
            ++count;
            seen[std::size_t(column)] = true;
        }
    }
    for (bool c : seen) r.columns += c ? 1 : 0;
    if (count) r.column = sum / count;
    return r;
}

// A red bar that a drag sensor beside its Transform drives.
std::string dragged_bar(const std::string& sensor, const std::string& route) {
    return "#VRML V2.0 utf8\n"
           "Viewpoint { position 0 0 10 }\n"
           "Background { skyColor [ 0.1 0.1 0.3 ] }\n"
           "Group { children [ DEF Drag " + sensor + "\n"
           "  DEF Moved Transform { children Shape {\n"
           "    appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }\n"
           "    geometry Box { size 3 1 1 } } } ] }\n"
           "ROUTE Drag." + route + "\n";
}

TEST_F(window_session, drags_move_and_turn_what_plane_and_sphere_sensors_drive) {
    struct drag_case {
        const char* sensor;
        const char* route;
        bool moves;  // else turns
    } cases[] = {
        {"PlaneSensor {}", "translation_changed TO Moved.set_translation", true},
        {"SphereSensor {}", "rotation_changed TO Moved.set_rotation", false},
    };
    int run = 0;
    for (const drag_case& c : cases) {
        const std::string world = dir_ + "/drag" + std::to_string(run++) + ".wrl";
        std::ofstream(world) << dragged_bar(c.sensor, c.route);
        ASSERT_TRUE(start_view({world})) << "no window appeared";
        const picture still = changed_from({});
        const red_pixels before = red_in(still);
        ASSERT_GT(before.columns, 0) << c.sensor << ": the bar was not drawn";

        const int centre = window_size / 2;
        move_to(centre, centre);
        x("xdotool mousedown 1");
        for (int step = 1; step <= 5; ++step) move_to(centre + 6 * step, centre);
        x("xdotool mouseup 1");
        const red_pixels after = red_in(changed_from(still));
        if (c.moves) {
            // The bar followed the pointer 30 pixels to the right.
            EXPECT_NEAR(after.column - before.column, 30.0, 8.0) << c.sensor;
        } else {
            // Turned about the vertical: the long bar looks shorter.
            EXPECT_LT(after.columns, before.columns - 5) << c.sensor;
        }
        EXPECT_NE(read_file(output_).find("sensor Drag isOver=1 isActive=1"), std::string::npos)
            << read_file(output_);
        x("xdotool key Escape");
        EXPECT_EQ(wait_exit(), 0);
    }
}

TEST_F(window_session, a_click_on_an_anchor_loads_the_linked_world) {
    std::ofstream(dir_ + "/blue.wrl") << "#VRML V2.0 utf8\nBackground { skyColor [ 0 0 1 ] }\n";
    const std::string here = dir_ + "/here.wrl";
    std::ofstream(here)
        << "#VRML V2.0 utf8\nViewpoint { position 0 0 10 }\n"
           "Anchor { url \"blue.wrl\" description \"To the blue world\" children Shape {\n"
           "  appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }\n"
           "  geometry Box { size 3 3 3 } } }\n";
    ASSERT_TRUE(start_view({here})) << "no window appeared";
    const picture first = changed_from({});
    ASSERT_GT(red_in(first).columns, 0) << "the anchor's box was not drawn";
    const int centre = window_size / 2;
    move_to(centre - 3, centre);
    move_to(centre, centre);
    // Over it, its description is told.
    EXPECT_TRUE(wait_for([&] {
        return read_file(output_).find("description=To the blue world") != std::string::npos;
    })) << read_file(output_);
    // ...on the label beside the pointer: pale yellow with dark text.
    EXPECT_TRUE(wait_for([&] {
        std::size_t label = 0;
        for (unsigned long v : screenshot())
            label += ((v >> 16) & 0xff) > 240 && ((v >> 8) & 0xff) > 240 && (v & 0xff) > 200 &&
                     (v & 0xff) < 235;
        return label > 100;
    })) << "no label";
    x("xdotool click 1");
    // The blue world replaces the box: everything is sky.
    const bool blue = wait_for([&] {
        const picture p = screenshot();
        if (p.empty()) return false;
        std::size_t blue_pixels = 0;
        for (unsigned long v : p) blue_pixels += (v & 0xff) > 200 && ((v >> 16) & 0xff) < 50;
        return blue_pixels == p.size();
    });
    EXPECT_TRUE(blue) << "the linked world did not appear";
    x("xdotool key Escape");
    EXPECT_EQ(wait_exit(), 0);
}

TEST_F(window_session, walking_into_a_proximity_sensor_prints_its_events) {
    const std::string world = dir_ + "/proximity.wrl";
    std::ofstream(world) << "#VRML V2.0 utf8\nViewpoint { position 0 0 10 }\n"
                            "DEF Near ProximitySensor { size 4 4 4 }\n"
                            "Shape { geometry Box { size 0.5 0.5 0.5 } }\n";
    ASSERT_TRUE(start_view({world})) << "no window appeared";
    changed_from({});
    EXPECT_EQ(read_file(output_).find("sensor Near"), std::string::npos) << "inside already";
    move_to(5, 5);
    // Down steps towards what is seen: ten steps of one unit pass z = 2.
    for (int step = 0; step < 10; ++step) x("xdotool key Down");
    EXPECT_TRUE(wait_for([&] {
        return read_file(output_).find("sensor Near isOver=0 isActive=1") != std::string::npos;
    })) << "printed: " << read_file(output_);
    x("xdotool key Escape");
    EXPECT_EQ(wait_exit(), 0);
}

// A scripted toggle: each click on the box runs a Script that switches
// the box's glow through its eventOut and prints what it did.
const char scripted_toggle_scene[] = R"(#VRML V2.0 utf8
Viewpoint { position 0 0 10 }
Background { skyColor [ 0 0 0.4 ] }
DEF Touch TouchSensor {}
Shape {
  appearance Appearance { material DEF Look Material { diffuseColor 0 0 0 emissiveColor 0.3 0.3 0.3 } }
  geometry Box { size 4 4 1 }
}
DEF Toggle Script {
  eventIn SFTime touched
  eventOut SFColor glow
  field SFBool on FALSE
  url "javascript: function touched(t) { on = !on; glow = on ? new SFColor(1, 1, 0) : new SFColor(0.3, 0.3, 0.3); print('toggle ' + on); }"
}
ROUTE Touch.touchTime TO Toggle.touched
ROUTE Toggle.glow TO Look.set_emissiveColor
)";

TEST_F(window_session, a_click_runs_a_script_that_changes_the_picture_and_prints) {
    if (!zendra::script::scripting_available()) GTEST_SKIP() << "built without duktape: Script nodes are not run";
    const std::string world = dir_ + "/toggle.wrl";
    std::ofstream(world) << scripted_toggle_scene;
    ASSERT_TRUE(start_view({world})) << "no window appeared";
    // The first drawn picture, once it holds still (a slow build shows the
    // cleared window for a while first).
    picture off, previous;
    ASSERT_TRUE(wait_for([&] {
        previous = off;
        off = screenshot();
        return distinct_colours(off) >= 2 && off == previous;
    })) << "the scene was not drawn";

    const int centre = window_size / 2;
    move_to(centre, centre);
    x("xdotool click 1");
    ASSERT_TRUE(wait_for([&] { return read_file(output_).find("toggle true") != std::string::npos; }))
        << "printed: " << read_file(output_);
    const picture on = changed_from(off);
    EXPECT_NE(on, off) << "the script's colour did not reach the window";
    x("xdotool click 1");
    ASSERT_TRUE(wait_for([&] { return read_file(output_).find("toggle false") != std::string::npos; }))
        << "printed: " << read_file(output_);
    EXPECT_EQ(changed_from(on), off) << "the second click did not switch the glow back";
    x("xdotool key Escape");
    EXPECT_EQ(wait_exit(), 0);
}

// Arguments are checked, and the file read, before any window opens: no X
// server is needed for these.
TEST(zendra_view_arguments, bad_arguments_and_unreadable_files_end_before_a_window) {
    const std::string program = directory_of(directory_of(this_executable())) + "/zendra-view";
    if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << program;
    const std::string out = "/tmp/zendra-view-arguments-" + std::to_string(getpid());
    const struct {
        std::vector<std::string> arguments;
        int status;
        bool usage_on_stdout;
    } cases[] = {
        {{"--help"}, 0, true},
        {{"scene.wrl", "-h"}, 0, true},
        {{"--size"}, 2, false},
        {{"--size", "0x100"}, 2, false},
        {{"--size", "640x"}, 2, false},
        {{"--size=12x34x"}, 2, false},
        {{"--frobnicate"}, 2, false},
        {{"one.wrl", "two.wrl"}, 2, false},
        {{"/nonexistent/missing.wrl"}, 1, false},
        {{"--size", "64x64", "/nonexistent/missing.wrl"}, 1, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // No display: should any case try to open a window, it fails.
        child view(argv, out, {"DISPLAY=:nowhere"});
        int status = -1;
        ASSERT_TRUE(wait_for([&] { return view.ended(status); }));
        EXPECT_EQ(status, c.status) << c.arguments[0];
        EXPECT_EQ(read_file(out).rfind("usage: zendra-view", 0) == 0, c.usage_on_stdout)
            << c.arguments[0];
    }
    std::remove(out.c_str());
}

}  // namespace
