// zendra-view: shows a VRML97 world in a window and prints the sensor
// events that picking produces, one line each, for people and scripts.
#include <cstdlib>
#include <chrono>
#include <exception>
#include <future>
#include <iostream>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#if ZENDRA_HAVE_OPENAL
#include "sound/playback/openal_output.h"
#endif
#include "window/window_viewer.h"
#include "zendra/browser.h"
#include "zendra/demo_scene.h"
#include "zendra/scene.h"
#include "zendra/vrml_reader.h"

namespace {

constexpr int exit_failure = 1;
constexpr int exit_usage = 2;
constexpr unsigned int default_width = 640;
constexpr unsigned int default_height = 480;
// Files this large are read with the window open and saying so; so are
// those of no known size (a pipe).
constexpr long long loaded_in_window = 8'000'000;

const char usage_line[] = "usage: zendra-view [scene.wrl] [--size WxH] [--version] [--help]";
const char usage_text[] =
    "\n"
    "Shows a VRML97 world (the built-in demo without a file) in a window.\n"
    "Drag with the left button to rotate, the middle one (or the wheel) to\n"
    "zoom, the right one to pan; m changes the navigation mode, h shows\n"
    "every key; Escape or q quits, also while a file loads. Errors and\n"
    "warnings of loading show in the window (e: all, x: dismiss) as well as\n"
    "on standard error. Each sensor event is printed as\n"
    "  sensor <name> isOver=<0|1> isActive=<0|1> hitPoint=<x> <y> <z>\n"
    "(an Anchor adds description=<text>; a ProximitySensor prints where the\n"
    "viewer stands in it as the hit point as it enters, moves and leaves).\n"
    "Exit status: 0 when the window is closed, 1 when the file cannot be\n"
    "opened, no window opens, or the window closes on a file that failed to\n"
    "read (the window stays open on it meanwhile), 2 for bad arguments.\n";

struct options {
    std::string file;
    unsigned int width = default_width;
    unsigned int height = default_height;
    bool help = false;
    bool version = false;
};

// Larger than any window a screen shows.
constexpr unsigned long max_side = 16384;

// A whole decimal number from 1 to max_side, nothing else (no sign).
bool parse_side(const std::string& text, unsigned int& side) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long value = std::stoul(text);
    if (value == 0 || value > max_side) return false;
    side = static_cast<unsigned int>(value);
    return true;
}

// "640x480" into width and height.
bool parse_size(const std::string& text, unsigned int& width, unsigned int& height) {
    const std::size_t cross = text.find('x');
    return cross != std::string::npos && parse_side(text.substr(0, cross), width) &&
           parse_side(text.substr(cross + 1), height);
}

// Empty on success, else the reason, naming the argument.
std::string parse_arguments(int argc, char** argv, options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--size" || arg.rfind("--size=", 0) == 0) {
            std::string value;
            if (arg == "--size") {
                if (i + 1 >= argc) return "option --size needs a value";
                value = argv[++i];
            } else {
                value = arg.substr(std::string("--size=").size());
            }
            if (!parse_size(value, o.width, o.height))
                return "bad size '" + value + "': expected WxH, each from 1 to " +
                       std::to_string(max_side);
        } else if (!arg.empty() && arg[0] == '-') {
            return "unknown option '" + arg + "'";
        } else if (arg.empty()) {
            return "empty scene file name";
        } else if (o.file.empty()) {
            o.file = arg;
        } else {
            return "more than one scene file ('" + o.file + "' and '" + arg + "')";
        }
    }
    return {};
}

void print_sensor_event(const zendra::sensor_event& e) {
    std::string name = "(none)";
    if (e.sensor) name = e.sensor->name().empty() ? e.sensor->type().name : e.sensor->name();
    std::cout << "sensor " << name << " isOver=" << (e.is_over ? 1 : 0)
              << " isActive=" << (e.is_active ? 1 : 0) << " hitPoint=" << e.hit_point.x
              << ' ' << e.hit_point.y << ' ' << e.hit_point.z;
    if (!e.description.empty()) std::cout << " description=" << e.description;
    std::cout << std::endl;
}

// The size of a plain file, else -1; the file is not opened.
long long file_bytes(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

// " (12.3 MB) ", or " " when the size is unknown.
std::string file_size(const std::string& path) {
    const long long bytes = file_bytes(path);
    if (bytes < 0) return " ";
    char text[32];
    std::snprintf(text, sizeof text, " (%.1f MB) ", static_cast<double>(bytes) / 1e6);
    return text;
}

// What the label at the pointer says over a sensor other than an Anchor:
// its description where it has one, else its name.
std::string sensor_label(const zendra::sensor_event& e) {
    if (!e.sensor) return std::string();
    if (!e.description.empty()) return e.description;
    return e.sensor->name().empty() ? e.sensor->type().name : e.sensor->name();
}

}  // namespace

int main(int argc, char** argv) {
    options o;
    const std::string problem = parse_arguments(argc, argv, o);
    if (!problem.empty()) {
        std::cerr << "zendra-view: " << problem << '\n' << usage_line << '\n';
        return exit_usage;
    }
    if (o.help) {
        std::cout << usage_line << '\n' << usage_text;
        return 0;
    }
    if (o.version) {
        std::cout << "zendra-view " << ZENDRA_VERSION << '\n';
        return 0;
    }

    // A file that cannot be opened is refused before any window. One that
    // opens is shown whatever its reading finds, the window telling its
    // errors and warnings: a large one is read with the window already
    // showing that it loads, a small one before the window opens (it is
    // shown at once).
    std::shared_ptr<zendra::scene> world;
    zendra::read_result result;
    bool read_yet = false;
    auto read = [&]() {
        result = zendra::read_vrml_file(o.file);
        for (const zendra::diagnostic& d : result.diagnostics)
            std::cerr << d.to_string() << '\n';
        return result.ok();
    };
    // (Asked without opening it: a pipe would wait for its writer here.)
    if (o.file.empty()) {
        world = zendra::make_demo_scene();
        read_yet = true;
    } else if (access(o.file.c_str(), R_OK) != 0) {
        read();
        return exit_failure;
    } else if (const long long bytes = file_bytes(o.file); bytes >= 0 && bytes < loaded_in_window) {
        read();
        read_yet = true;
    }

    try {
        const std::string title = "zendra-view" + (o.file.empty() ? "" : ": " + o.file);
        // The browser goes first, while the window's context still exists
        // for whatever it gives back to the viewer.
        zendra::window::window_viewer view(title, o.width, o.height);
        zendra::browser browser;
        view.set_file_name(o.file);
        // Quitting while the file loads or the scene is prepared ends the
        // program at once: the reading cannot be stopped half way, and
        // nothing of it needs keeping.
        view.on_quit_while_busy([] {
            std::cout.flush();
            std::_Exit(0);
        });
        if (!read_yet) {
            // Read aside, the window meanwhile saying so; the browser is
            // attached only once the scene is whole.
            auto loading = std::async(std::launch::async, read);
            const bool open = view.show_while("Loading " + o.file + file_size(o.file) + "...", [&] {
                return loading.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            });
            if (!open) {
                std::cout.flush();
                std::_Exit(0);
            }
            loading.get();
        }
        if (!o.file.empty()) {
            for (const zendra::diagnostic& d : result.diagnostics)
                view.add_problem(d.to_string(), d.severity == zendra::diagnostic::error);
            // What failed to read leaves the window open, empty.
            world = result.ok() ? result.scene : std::make_shared<zendra::scene>();
            if (!result.ok()) world->url = o.file;
        }
        view.show_message("Preparing the scene...");
        browser.on_diagnostic([&view](const std::string& line) {
            std::clog << line << '\n';
            view.add_problem(line, line.find(": error: ") != std::string::npos);
        });
#if ZENDRA_HAVE_OPENAL
        zendra::sound::openal_output speakers(
            [](const std::string& message) { std::cerr << "zendra-view: " << message << '\n'; });
        browser.set_sound_output(&speakers);
#endif
        browser.attach(&view);
        browser.set_scene(world);
        view.prepare();
        browser.on_sensor_event(print_sensor_event);
        // An Anchor's description shows beside the pointer while over it,
        // and goes with a release (a click takes the viewer elsewhere);
        // another sensor under the pointer is named there.
        bool anchor_held = false;
        browser.on_sensor_event([&view, &anchor_held](const zendra::sensor_event& e) {
            if (e.sensor && e.sensor->type().name == "Anchor") {
                const bool released = anchor_held && !e.is_active;
                anchor_held = e.is_active;
                view.show_label(e.is_over && !released ? e.description : std::string());
                return;
            }
            view.show_label(e.is_over ? sensor_label(e) : std::string());
        });
        view.run();
        browser.set_sound_output(nullptr);
        browser.attach(nullptr);
    } catch (const std::exception& e) {
        std::cerr << "zendra-view: " << e.what() << '\n';
        return exit_failure;
    }
    return o.file.empty() || result.ok() ? 0 : exit_failure;
}
