// The GLFW front end of examples/, written from the contract in the public
// header, in a real window on a private X server: the hooks come in the
// order the contract gives, the buttons reach the viewer by position (GLFW
// numbers the right button 1, the viewer 2), the wheel zooms, a TouchSensor
// hears the pointer, and Escape ends the program with status 0. Skipped
// when Xvfb, xdotool or GLFW is missing.
//
// The waits poll with generous upper bounds; nothing is asserted about how
// long anything takes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr auto poll_interval = std::chrono::milliseconds(50);
constexpr auto longest_wait = std::chrono::seconds(30);

bool on_path(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool wait_for(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + longest_wait;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(poll_interval);
    }
    return true;
}

// A process started through the shell, ended with it.
class process {
public:
    explicit process(const std::string& command) {
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~process() {
        if (pid_ <= 0) return;
        kill(-pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    process(const process&) = delete;
    process& operator=(const process&) = delete;

    // True once ended, with its exit status.
    bool ended(int& status) {
        int raw = 0;
        if (pid_ <= 0 || waitpid(pid_, &raw, WNOHANG) != pid_) return pid_ <= 0;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        pid_ = 0;
        return true;
    }

private:
    pid_t pid_ = -1;
};

const char touch_scene[] = R"(#VRML V2.0 utf8
Viewpoint { position 0 0 10 }
Group { children [
  DEF Touch TouchSensor {}
  Shape { appearance Appearance { material Material { diffuseColor 1 0.2 0.2 } }
          geometry Box { size 4 4 4 } }
] }
)";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The z of the camera after the last frame printed so far; 0 for none.
float last_camera_z(const std::string& trace) {
    float z = 0.0f;
    for (const std::string& line : lines_of(trace)) {
        float x, y, zz;
        if (std::sscanf(line.c_str(), "frame position=%f %f %f", &x, &y, &zz) == 3) z = zz;
    }
    return z;
}

class GlfwExample : public testing::Test {
protected:
    void SetUp() override {
        if (std::string(ZENDRA_GLFW_PATH).empty()) GTEST_SKIP() << "GLFW example not built";
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!on_path(tool)) GTEST_SKIP() << tool << " is not installed";
        char dir[] = "/tmp/zendra-glfw-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        std::ofstream(dir_ + "/touch.wrl") << touch_scene;
        // Xvfb picks a free display itself and writes its number.
        const std::string number_file = dir_ + "/display";
        server_ = std::make_unique<process>(
            "exec Xvfb -displayfd 3 -screen 0 320x240x24 "
            "-nolisten tcp 3>'" +
            number_file + "' 2>/dev/null");
        ASSERT_TRUE(
            wait_for([&] { return read_file(number_file).find('\n') != std::string::npos; }));
        std::string number = read_file(number_file);
        display_ = ":" + number.substr(0, number.find('\n'));
    }
    void TearDown() override {
        program_.reset();
        server_.reset();
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    std::string x(const std::string& command) {
        std::string output;
        if (FILE* p =
                popen(("DISPLAY=" + display_ + " " + command + " 2>/dev/null").c_str(), "r")) {
            char buffer[512];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
            pclose(p);
        }
        return output;
    }
    std::string trace() const { return read_file(dir_ + "/trace"); }
    bool trace_has(const std::string& part) const {
        return wait_for([&] { return trace().find(part) != std::string::npos; });
    }
    // How often `part` occurs in the trace so far.
    std::size_t count(const std::string& part) const {
        const std::string t = trace();
        std::size_t n = 0;
        for (std::size_t at = t.find(part); at != std::string::npos; at = t.find(part, at + 1)) ++n;
        return n;
    }

    std::string dir_, display_;
    std::unique_ptr<process> server_, program_;
};

TEST_F(GlfwExample, TheContractHoldsInARealWindow) {
    // Drivers leave allocations behind at exit that a leak checker would
    // count against the program; other sanitizer reports still fail it.
    const char* inherited = std::getenv("ASAN_OPTIONS");
    const std::string asan = std::string("ASAN_OPTIONS=") +
                             (inherited && *inherited ? std::string(inherited) + ":" : "") +
                             "detect_leaks=0";
    program_ = std::make_unique<process>("DISPLAY=" + display_ + " " + asan + " exec '" +
                                         ZENDRA_GLFW_PATH + "' '" + dir_ +
                                         "/touch.wrl' --size "
                                         "200x200 --trace >'" +
                                         dir_ + "/trace' 2>&1");
    // Start-up: the first update asks for a frame and schedules the next,
    // with the browser's delay; every frame is presented from within redraw.
    ASSERT_TRUE(trace_has("frame position=")) << trace();
    const std::vector<std::string> first = lines_of(trace());
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(first[0], "request_redraw");
    EXPECT_EQ(first[1].rfind("schedule_update 0.1", 0), 0u) << first[1];
    EXPECT_EQ(first[2], "present_frame");
    EXPECT_EQ(first[3], "frame position=0.000 0.000 10.000");

    std::string window;
    ASSERT_TRUE(wait_for([&] {
        window = x("xdotool search --onlyvisible --name zendra-glfw");
        return !window.empty();
    }));
    window = window.substr(0, window.find('\n'));
    auto at_centre = [&] { x("xdotool mousemove --window " + window + " 100 100"); };

    // Over the box: the sensitive cursor and the sensor's isOver.
    at_centre();
    ASSERT_TRUE(trace_has("sensor Touch isOver=1 isActive=0")) << trace();
    EXPECT_TRUE(trace_has("change_cursor 1"));
    // The left button picks it.
    x("xdotool click 1");
    ASSERT_TRUE(trace_has("sensor Touch isOver=1 isActive=1")) << trace();
    EXPECT_TRUE(trace_has("sensor Touch isOver=1 isActive=0"));

    // The middle button zooms, the right one pans: by position, not by
    // GLFW's numbers.
    const struct {
        const char* button;
        const char* cursor;
    } buttons[] = {{"2", "change_cursor 3"}, {"3", "change_cursor 4"}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.button);
        const std::size_t before = count(b.cursor);
        x(std::string("xdotool mousedown ") + b.button);
        ASSERT_TRUE(wait_for([&] { return count(b.cursor) > before; })) << trace();
        x(std::string("xdotool mouseup ") + b.button);
    }

    // The wheel: away from the user zooms in, toward the user out.
    at_centre();
    const float start = last_camera_z(trace());
    x("xdotool click 4");
    ASSERT_TRUE(wait_for([&] { return last_camera_z(trace()) < start - 1e-3f; })) << trace();
    const float nearer = last_camera_z(trace());
    x("xdotool click 5");
    EXPECT_TRUE(wait_for([&] { return last_camera_z(trace()) > nearer + 1e-3f; })) << trace();

    x("xdotool key --window " + window + " Escape");
    int status = -1;
    ASSERT_TRUE(wait_for([&] { return program_->ended(status); }));
    EXPECT_EQ(status, 0) << trace();
}

}  // namespace
