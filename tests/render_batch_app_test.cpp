// zendra-render's batches as a supervisor or a user at a terminal meets
// them: workers that die or hang, the batch stopped by a signal, images
// cut short, and the options of a batch.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/command_line.h"

namespace {

using zendra::testing_support::lines_of;
using zendra::testing_support::slurp;

// How often the tests look again at a process they wait for. Waiting has
// no bound here: ctest's TIMEOUT bounds it.
constexpr auto look_again = std::chrono::milliseconds(20);

const char* box_scene = "#VRML V2.0 utf8\nShape { geometry Box {} }\n";
const char* sphere_scene =
    "#VRML V2.0 utf8\nBackground { skyColor [ 0.1 0.2 0.3 ] }\nDirectionalLight { direction -1 "
    "-1 -1 }\nShape { appearance Appearance { material Material { diffuseColor 1 0.2 0.2 "
    "shininess 0.8 specularColor 1 1 1 } } geometry Sphere {} }\n";

// Ten million boxes through seven levels of ten: a small file that takes
// far longer to draw than any test waits.
// Seconds of work within every bound a world has: one non-convex face of
// 60 000 corners, which the tessellator takes a long while over.
std::string endless_scene() {
    constexpr int corners = 60000;
    std::string points, index;
    for (int i = 0; i < corners; ++i) {
        const double angle = 2.0 * 3.14159265358979 * i / corners;
        const double radius = i % 2 == 0 ? 1.0 : 0.5;
        points += std::to_string(radius * std::cos(angle)) + " " + std::to_string(radius * std::sin(angle)) +
                  " 0, ";
        index += std::to_string(i) + " ";
    }
    return "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { convex FALSE\n"
           "  coord Coordinate { point [ " + points + "] }\n  coordIndex [ " + index + "-1 ] } }\n";
}

struct finished_run {
    int exit_status = -1;  // -1 when it did not exit
    std::string out, err;
};

class RenderBatchApp : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = testing::TempDir() + "render_batch_" + std::to_string(getpid()) + "_" +
               info->name();
        ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0) << dir_;
        write("endless.wrl", endless_scene());
        write("endless2.wrl", endless_scene());
        for (const char* name : {"box", "cube", "brick"}) write(std::string(name) + ".wrl", box_scene);
        for (const char* name : {"ball", "globe", "orb"}) write(std::string(name) + ".wrl", sphere_scene);
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name)) << text;
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    bool exists(const std::string& name) const { return access(path(name).c_str(), F_OK) == 0; }

    // Starts the program in the test's directory, its output to files,
    // standard input from `input` (a file in the directory) when given,
    // and files it writes limited to `file_limit` bytes when given.
    void start(const std::vector<std::string>& args, const std::string& input = "",
               rlim_t file_limit = RLIM_INFINITY) {
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ != 0) return;
        if (chdir(dir_.c_str()) != 0) _exit(126);
        const int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        const int out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        const rlimit limit{file_limit, file_limit};
        if (file_limit != RLIM_INFINITY) setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<char*> argv{const_cast<char*>(ZENDRA_RENDER_PATH)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ZENDRA_RENDER_PATH, argv.data());
        _exit(127);
    }

    finished_run finish() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        finished_run r;
        r.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(path(".stdout"));
        r.err = slurp(path(".stderr"));
        return r;
    }

    finished_run run(const std::vector<std::string>& args, const std::string& input = "") {
        start(args, input);
        return finish();
    }

    // The batch's worker processes as they stand.
    std::vector<pid_t> workers() const {
        std::ifstream list("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                           "/children");
        std::vector<pid_t> found;
        for (pid_t p; list >> p;) found.push_back(p);
        return found;
    }

    // Waits until `count` workers have each spent a part of a second of
    // processor time: they are drawing, not starting.
    std::vector<pid_t> busy_workers(std::size_t count) const {
        for (;;) {
            std::vector<pid_t> busy;
            for (pid_t w : workers())
                if (cpu_ticks(w) >= 20) busy.push_back(w);
            if (busy.size() >= count) return busy;
            std::this_thread::sleep_for(look_again);
        }
    }

    static long cpu_ticks(pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) return 0;
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        long user = 0, system = 0;
        // After the name: state, then ten more fields, then user and system time.
        for (int i = 0; i < 11; ++i) fields >> field;
        fields >> user >> system;
        return user + system;
    }

    // Gone, or dead and waiting to be reaped by whoever took it over.
    static bool gone(pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t close = text.rfind(')');
        return close == std::string::npos || text.compare(close + 2, 1, "Z") == 0;
    }

    // Whether every scene has its image in `out_dir`, or is named on a
    // line of `err`; the scenes neither are listed.
    std::vector<std::string> neither_rendered_nor_named(const std::vector<std::string>& scenes,
                                                        const std::string& out_dir,
                                                        const std::string& err) const {
        std::vector<std::string> lost;
        for (const std::string& scene : scenes) {
            const std::string stem = scene.substr(0, scene.find('.'));
            if (!exists(out_dir + "/" + stem + ".png") &&
                err.find("zendra-render: " + scene + ": ") == std::string::npos)
                lost.push_back(scene);
        }
        return lost;
    }

    std::string dir_;
    pid_t pid_ = -1;
};

TEST_F(RenderBatchApp, AKilledWorkerCostsItsSceneAloneAndANewWorkerTakesTheRest) {
    const std::vector<std::string> scenes = {"endless.wrl", "box.wrl", "ball.wrl", "cube.wrl",
                                             "brick.wrl"};
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(std::string("jobs ") + jobs);
        const std::string out_dir = std::string("out") + jobs;
        std::vector<std::string> args = scenes;
        args.insert(args.end(), {"--size", "40x30", "--out-dir", out_dir, "-j", jobs});
        start(args);
        // The endless scene comes first: the first worker busy is on it.
        for (pid_t w : busy_workers(1)) ASSERT_EQ(kill(w, SIGKILL), 0);
        const finished_run r = finish();
        EXPECT_EQ(r.exit_status, 1) << r.err;
        EXPECT_NE(r.err.find("zendra-render: endless.wrl: the worker rendering it died, killed by "
                             "signal 9 (Killed)"),
                  std::string::npos)
            << r.err;
        for (const char* quick : {"box", "ball", "cube", "brick"})
            EXPECT_TRUE(exists(out_dir + "/" + quick + ".png")) << quick << "\n" << r.err;
        EXPECT_EQ(lines_of(r.err).back(), "zendra-render: 5 files: 4 rendered, 1 failed, 0 timed out");
        EXPECT_TRUE(neither_rendered_nor_named(scenes, out_dir, r.err).empty());
    }
}

TEST_F(RenderBatchApp, AStoppedBatchStopsItsWorkersAndSaysWhatItDid) {
    const std::vector<std::string> scenes = {"endless.wrl", "endless2.wrl", "box.wrl", "ball.wrl"};
    std::vector<std::string> args = scenes;
    args.insert(args.end(), {"--size", "40x30", "--out-dir", "out", "-j", "2"});
    // SIGTERM, as supervisors send: passed on, waited for, summed up.
    start(args);
    std::vector<pid_t> working = busy_workers(2);
    ASSERT_EQ(kill(pid_, SIGTERM), 0);
    const finished_run r = finish();
    EXPECT_EQ(r.exit_status, 1);
    for (pid_t w : working) EXPECT_TRUE(gone(w)) << w;
    EXPECT_EQ(lines_of(r.err).back(),
              "zendra-render: 4 files: 0 rendered, 0 failed, 0 timed out, 4 not rendered "
              "(stopped by Terminated)")
        << r.err;
    EXPECT_FALSE(exists("out/box.png"));

    // SIGKILL leaves no time to pass anything on: the workers die with it.
    start(args);
    working = busy_workers(2);
    ASSERT_EQ(kill(pid_, SIGKILL), 0);
    EXPECT_EQ(finish().exit_status, -1);
    for (pid_t w : working)
        while (!gone(w)) std::this_thread::sleep_for(look_again);
    EXPECT_FALSE(exists("out/box.png"));
}

TEST_F(RenderBatchApp, AnImageCutShortNeverTakesItsFinalName) {
    // Each image is bigger than a process may write here: every worker
    // dies in the middle of writing one.
    std::filesystem::create_directories(path("out"));
    write("out/ball.png", "the image of an earlier run");
    start({"globe.wrl", "ball.wrl", "orb.wrl", "--size", "200x200", "--out-dir", "out", "--quiet"},
          "", 2048);
    const finished_run r = finish();
    EXPECT_EQ(r.exit_status, 1);
    for (const char* scene : {"globe.wrl", "ball.wrl", "orb.wrl"})
        EXPECT_NE(r.err.find(std::string("zendra-render: ") + scene +
                             ": the worker rendering it died, killed by signal 25"),
                  std::string::npos)
            << r.err;
    EXPECT_EQ(slurp(path("out/ball.png")), "the image of an earlier run");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(path("out")))
        left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"ball.png"});
}

TEST_F(RenderBatchApp, ASceneThatRunsLongFailsByNameAndTheBatchGoesOn) {
    const finished_run r = run({"endless.wrl", "box.wrl", "ball.wrl", "--size", "40x30",
                                "--out-dir", "out", "--timeout", "1"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("zendra-render: endless.wrl: timed out after 1 s\n"), std::string::npos)
        << r.err;
    EXPECT_TRUE(exists("out/box.png"));
    EXPECT_TRUE(exists("out/ball.png"));
    EXPECT_EQ(lines_of(r.err).back(), "zendra-render: 3 files: 2 rendered, 0 failed, 1 timed out");
}

TEST_F(RenderBatchApp, FileListsComeFromAFileOrStandardInput) {
    write("list.txt", "box.wrl\n\nball.wrl\r\ncube.wrl\n");
    const finished_run listed = run({"--files-from", "list.txt", "--out-dir", "a", "--size", "8x8"});
    EXPECT_EQ(listed.exit_status, 0) << listed.err;
    const finished_run piped =
        run({"brick.wrl", "--files-from", "-", "--out-dir", "b", "--size", "8x8"}, "list.txt");
    EXPECT_EQ(piped.exit_status, 0) << piped.err;
    for (const char* name : {"box", "ball", "cube"}) {
        EXPECT_TRUE(exists(std::string("a/") + name + ".png")) << name;
        EXPECT_TRUE(exists(std::string("b/") + name + ".png")) << name;
    }
    EXPECT_TRUE(exists("b/brick.png"));
    EXPECT_EQ(lines_of(piped.out).size(), 4u) << piped.out;
}

TEST_F(RenderBatchApp, QuietKeepsTheErrorsAndProgressCountsTheFiles) {
    const finished_run clean = run({"box.wrl", "ball.wrl", "--out-dir", "q", "--size", "8x8", "-q"});
    EXPECT_EQ(clean.exit_status, 0);
    EXPECT_EQ(clean.out, "");
    EXPECT_EQ(clean.err, "");
    write("warned.wrl", "#VRML V2.0 utf8\nShape { geometry Box { colour 1 } }\n");
    const finished_run broken =
        run({"box.wrl", "missing.wrl", "warned.wrl", "--out-dir", "q", "--size", "8x8", "--quiet"});
    EXPECT_EQ(broken.exit_status, 1);
    EXPECT_EQ(broken.out, "");
    EXPECT_EQ(lines_of(broken.err),
              (std::vector<std::string>{
                  "missing.wrl: error: cannot open file", "zendra-render: cannot load missing.wrl",
                  "zendra-render: 3 files: 2 rendered, 1 failed, 0 timed out"}));

    // Off a terminal progress is only shown when asked for.
    const finished_run plain = run({"box.wrl", "ball.wrl", "--out-dir", "p", "--size", "8x8"});
    EXPECT_EQ(plain.err.find(" of 2 files"), std::string::npos) << plain.err;
    const finished_run shown =
        run({"box.wrl", "ball.wrl", "--out-dir", "p", "--size", "8x8", "--progress"});
    EXPECT_EQ(shown.exit_status, 0);
    EXPECT_NE(shown.err.find("2 of 2 files, "), std::string::npos) << shown.err;
    EXPECT_EQ(lines_of(shown.err).back(), "zendra-render: 2 files: 2 rendered, 0 failed, 0 timed out");
}

TEST_F(RenderBatchApp, OptionsDoWhatTheySayOrSaySo) {
    // -o patterns make their folders, as --out-dir does.
    const finished_run deep = run({"box.wrl", "ball.wrl", "-o", "made/for/{name}.png", "--size", "8x8"});
    EXPECT_EQ(deep.exit_status, 0) << deep.err;
    EXPECT_TRUE(exists("made/for/box.png"));
    EXPECT_TRUE(exists("made/for/ball.png"));

    // A comparison alone writes no image.
    ASSERT_EQ(run({"box.wrl", "-o", "ref.png", "--size", "8x8"}).exit_status, 0);
    const finished_run compared = run({"box.wrl", "--compare", "ref.png", "--size", "8x8"});
    EXPECT_EQ(compared.exit_status, 0) << compared.err;
    EXPECT_EQ(compared.out, "compared with ref.png: 0 of 64 pixels differ by more than 0 (largest "
                            "difference 0)\n");
    EXPECT_FALSE(exists("zendra.png"));

    // --quality does nothing for a PNG, and says so.
    const finished_run png = run({"box.wrl", "-o", "q.png", "--quality", "40", "--size", "8x8"});
    EXPECT_EQ(png.exit_status, 0);
    EXPECT_EQ(png.err, "zendra-render: warning: --quality is for JPEG images: the PNG images ignore it\n");
    EXPECT_TRUE(exists("q.png"));

    // An up along the view is refused, naming both.
    const finished_run along = run({"box.wrl", "--dir", "0,-1,0", "--up", "0,1,0", "-o", "u.png"});
    EXPECT_EQ(along.exit_status, 2);
    EXPECT_NE(along.err.find("--up 0,1,0 is parallel to --dir 0,-1,0"), std::string::npos)
        << along.err;
    EXPECT_FALSE(exists("u.png"));

    // Scenes of one name in two formats: one image each.
    write("box.vrml", sphere_scene);
    const finished_run twins = run({"box.wrl", "box.vrml", "ball.wrl", "--out-dir", "t", "--size", "8x8"});
    EXPECT_EQ(twins.exit_status, 0) << twins.err;
    for (const char* image : {"t/box.wrl.png", "t/box.vrml.png", "t/ball.png"})
        EXPECT_TRUE(exists(image)) << image;
    EXPECT_NE(slurp(path("t/box.wrl.png")), slurp(path("t/box.vrml.png")));
}

}  // namespace
