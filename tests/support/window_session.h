// Support for tests of zendra-view in a real window on a private X server
// (Xvfb), driven by xdotool: processes, Xlib read at run time, waiting,
// and the fixture that owns the server and the viewer. Tests are skipped
// when Xvfb or xdotool is missing.
//
// The waits poll with generous upper bounds; nothing is asserted about how
// long anything takes.
#pragma once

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

namespace zendra::test::window {

constexpr auto poll_interval = std::chrono::milliseconds(100);
constexpr auto longest_wait = std::chrono::seconds(30);
constexpr int window_size = 200;
// The status line's strip along the bottom of the window.
constexpr int status_rows = 24;

// --- processes ---

inline bool on_path(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string directory_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

inline std::string this_executable() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A window's picture: its pixel values row by row; empty when unreadable.
using picture = std::vector<unsigned long>;

inline std::size_t distinct_colours(const picture& p) {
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
    picture pixels(Window w, int* width = nullptr) {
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
        if (width) *width = right - left;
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

inline bool wait_for(const std::function<bool()>& condition) {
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
    // Standard error to `err` when given.
    child(const std::vector<std::string>& argv, const std::string& out,
          const std::vector<std::string>& env, const std::string& err = "") {
        pid_ = fork();
        if (pid_ != 0) return;
        if (!out.empty()) {
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) dup2(fd, STDOUT_FILENO);
        }
        if (!err.empty()) {
            const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) dup2(fd, STDERR_FILENO);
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

// A private X server, zendra-view on it, and the tools to drive it. The
// test writes its scene with write_scene and starts the viewer with it.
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
        const std::string script = "exec Xvfb -displayfd 3 -screen 0 " + screen_ +
                                   " -nolisten tcp 3>'" + number_file + "' 2>/dev/null";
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

    // A scene file in the test's directory; its path.
    std::string write_scene(const std::string& name, const std::string& text) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path) << text;
        return path;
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
        errors_ = dir_ + "/stderr";
        view_ = std::make_unique<child>(argv, output_, child_environment(), errors_);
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

    // The scene: the window without the status line along its bottom,
    // whose frame rate changes from frame to frame.
    picture screenshot() {
        int width = 0;
        picture p = full_screenshot(&width);
        shown_width_ = width;
        const std::size_t cut = static_cast<std::size_t>(status_rows) * width;
        p.resize(p.size() > cut ? p.size() - cut : 0);
        return p;
    }
    // The whole window, status line included.
    picture full_screenshot(int* width = nullptr) {
        return xlib_ ? xlib_->pixels(window_id(), width) : picture();
    }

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

    // The first drawn picture, once it holds still: a loaded machine shows
    // the window cleared, in one colour, for a while before that.
    picture first_drawn() {
        picture now, previous;
        wait_for([&] {
            previous = now;
            now = screenshot();
            return distinct_colours(now) >= 2 && now == previous;
        });
        return now;
    }

    // Pointer actions through XTEST, the way a real mouse moves.
    void move_to(int px, int py) {
        x("xdotool mousemove --window " + window_ + " " + std::to_string(px) + " " +
          std::to_string(py));
    }

    void key(const std::string& name) { x("xdotool key --window " + window_ + " " + name); }

    // The view zendra-view prints for the key p: where the eye is and the
    // navigation mode.
    struct printed_view {
        float x = 0, y = 0, z = 0;
        std::string mode;
    };
    bool print_view(printed_view& v) {
        const std::size_t before = read_file(output_).size();
        key("p");
        std::string line;
        if (!wait_for([&] {
                const std::string out = read_file(output_);
                const std::size_t at = out.rfind("view position ");
                if (at == std::string::npos || at < before || out.find('\n', at) == std::string::npos)
                    return false;
                line = out.substr(at, out.find('\n', at) - at);
                return true;
            }))
            return false;
        if (std::sscanf(line.c_str(), "view position %f %f %f", &v.x, &v.y, &v.z) != 3) return false;
        char mode[16] = {};
        const std::size_t m = line.find(" mode ");
        if (m != std::string::npos) std::sscanf(line.c_str() + m, " mode %15s", mode);
        v.mode = mode;
        return true;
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

    // The private screen; a test of larger windows sets it before SetUp.
    std::string screen_ = "320x240x24";
    std::string program_, dir_, output_, errors_;
    // The width of the last screenshot: less than the window's where the
    // window reaches past the screen.
    int shown_width_ = 0;
    std::string display_, display_env_, window_;
    std::unique_ptr<child> server_, view_;
    std::unique_ptr<x_display> xlib_;
};

}  // namespace zendra::test::window
