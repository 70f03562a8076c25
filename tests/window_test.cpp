// zendra-view in a real window on a private X server (Xvfb): keys and
// drags change what the window shows, a click on a TouchSensor's box
// prints its events, and the program exits with status 0 when its window
// is closed or Escape is pressed. Skipped when Xvfb or xdotool is missing.
//
// The waits below poll with generous upper bounds; nothing is asserted
// about how long anything takes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// The number of different pixel values in an xwd dump (ZPixmap, 32 bits a
// pixel): 1 for an empty window, more once the scene is drawn.
std::size_t distinct_colours(const std::string& dump) {
    auto card32 = [&](std::size_t field) -> std::uint32_t {
        const std::size_t at = field * 4;
        if (dump.size() < at + 4) return 0;
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(dump[at + i]);
        return v;
    };
    constexpr std::size_t field_header_size = 0, field_bits_per_pixel = 11, field_ncolors = 19;
    constexpr std::size_t colour_entry_size = 12;
    if (card32(field_bits_per_pixel) != 32) return 0;
    std::size_t at = card32(field_header_size) + card32(field_ncolors) * colour_entry_size;
    std::set<std::string> colours;
    for (; at + 4 <= dump.size(); at += 4) colours.insert(dump.substr(at, 4));
    return colours.size();
}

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
        for (const char* tool : {"Xvfb", "xdotool", "xwd", "python3"})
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

    // The window's pixels (an xwd dump; equal dumps mean equal pictures).
    std::string screenshot() { return x("xwd -silent -id " + window_); }

    // Waits for the picture to differ from `before` and then to stay the
    // same between two looks; the settled picture, or `before`.
    std::string changed_from(const std::string& before) {
        std::string previous, now;
        const bool settled = wait_for([&] {
            previous = now;
            now = screenshot();
            return !now.empty() && now != before && now == previous;
        });
        return settled ? now : before;
    }

    // Pointer actions through XTEST, the way a real mouse moves.
    void move_to(int px, int py) {
        x("xdotool mousemove --window " + window_ + " " + std::to_string(px) + " " +
          std::to_string(py));
    }

    int wait_exit() {
        int status = -1;
        if (!wait_for([&] { return view_->ended(status); })) return -1;
        return status;
    }

    std::string program_, dir_, scene_, output_;
    std::string display_, display_env_, window_;
    std::unique_ptr<child> server_, view_;
};

TEST_F(window_session, keys_and_drags_change_the_picture_and_closing_exits_cleanly) {
    ASSERT_TRUE(start_view({scene_})) << "no window appeared";
    const std::string first = changed_from("");
    ASSERT_FALSE(first.empty()) << "no screenshot";
    // The box on the background, not an empty window.
    EXPECT_GE(distinct_colours(first), 2u);

    move_to(20, 20);
    x("xdotool key w");  // wireframe
    const std::string wire = changed_from(first);
    EXPECT_NE(wire, first) << "the w key did not change the picture";

    // A rotation drag that starts on the background, away from the box.
    move_to(20, 20);
    x("xdotool mousedown 1");
    for (int step = 1; step <= 4; ++step) move_to(20 + 15 * step, 20 + 10 * step);
    x("xdotool mouseup 1");
    const std::string turned = changed_from(wire);
    EXPECT_NE(turned, wire) << "the drag did not change the picture";

    // As the window manager's close button would.
    const std::string close =
        directory_of(__FILE__) + "/window/close_window.py " + window_;
    x("python3 " + close);
    EXPECT_EQ(wait_exit(), 0);
}

TEST_F(window_session, a_click_on_a_sensitive_box_prints_its_events_and_escape_quits) {
    ASSERT_TRUE(start_view({scene_})) << "no window appeared";
    ASSERT_GE(distinct_colours(changed_from("")), 2u) << "the scene was not drawn";

    const int centre = window_size / 2;
    move_to(centre, centre);
    x("xdotool click 1");
    ASSERT_TRUE(wait_for([&] {
        return read_file(output_).find("isActive=0") != std::string::npos;
    })) << "printed: " << read_file(output_);

    std::istringstream lines(read_file(output_));
    std::vector<std::string> events;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("sensor ", 0) == 0) events.push_back(line);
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

TEST_F(window_session, an_unreadable_file_exits_with_status_1) {
    child view({program_, dir_ + "/missing.wrl"}, dir_ + "/stdout", child_environment());
    int status = -1;
    ASSERT_TRUE(wait_for([&] { return view.ended(status); }));
    EXPECT_EQ(status, 1);
}

}  // namespace
