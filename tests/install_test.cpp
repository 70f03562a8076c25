// The library as another project meets it: installed into a fresh prefix,
// its programs start from there, and a consumer builds against it through
// CMake (with C++14 and C++17 settings) and through pkg-config, where it
// runs without being told where the libraries are; an older standard is
// stopped by one message naming the one it needs; the GLFW example builds
// on the installed package alone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/command_line.h"

namespace {

// The status stays -1 unless the command ended normally. Exit codes run from 0 to 255, so -1 can't
// be mistaken for one.
struct run_result {
    int status = -1;
    std::string output;  // standard output and error together
};

using zendra::testing_support::shell_quoted;
using zendra::testing_support::slurp;

// Runs a shell command with the environment cleared of whatever could
// help a program find libraries it should find by itself.
run_result sh(const std::string& command, const std::string& log) {
    // The command is quoted once more so that its own quotes, && and $( ) reach the inner sh
    // intact, and the redirections cover the whole chain, not just its last step. Input comes from
    // /dev/null, so a program that reads it meets the end of file instead of hanging the test.
    const std::string full = "env -u LD_LIBRARY_PATH -u CMAKE_PREFIX_PATH sh -c " +
                             shell_quoted(command) + " >" + shell_quoted(log) + " 2>&1 </dev/null";
    // std::system returns a wait status, not an exit code, so it has to be unpacked. A failure to
    // start the shell, or its death by a signal, gives -1.
    const int raw = std::system(full.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(log)};
}

// Installing is slow, so it happens once and the tests share the tree through static members. Each
// test writes under root_ with file names of its own and leaves prefix_ as installed.
class Installed : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test programs running at the same time out of each other's
        // directories.
        root_ = testing::TempDir() + "zendra_install_" + std::to_string(getpid());
        // Ids are reused: a leftover demo.png or build cache from an earlier run could make a
        // check pass wrongly.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        prefix_ = root_ + "/prefix";
        // This copies what the build tree already holds and builds nothing. The result is kept,
        // not checked, so that SetUp can report it.
        installed_ = sh(shell_quoted(CMAKE_COMMAND) + " --install " +
                            shell_quoted(ZENDRA_BUILD_DIR) + " --prefix " + shell_quoted(prefix_),
                        root_ + "/install.log");
    }
    static void TearDownTestSuite() {
        // With an error_code a failed removal doesn't throw, so cleanup can't upset the results.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // A fatal failure here keeps the test body from running, so a broken install shows its own log
    // instead of a string of missing files.
    void SetUp() override { ASSERT_EQ(installed_.status, 0) << installed_.output; }

    static std::string root_, prefix_;
    static run_result installed_;
};

std::string Installed::root_, Installed::prefix_;
run_result Installed::installed_;

TEST_F(Installed, ProgramsStartFromTheFreshPrefix) {
    const run_result render = sh(shell_quoted(prefix_ + "/bin/zendra-render") +
                                     " --size 16x12 -o " + shell_quoted(root_ + "/demo.png"),
                                 root_ + "/render.log");
    EXPECT_EQ(render.status, 0) << render.output;
    // The match is exact and covers standard error too, so even one stray warning fails it.
    EXPECT_EQ(render.output, "wrote " + root_ + "/demo.png (16x12)\n");
    EXPECT_TRUE(std::filesystem::exists(root_ + "/demo.png"));
    const std::string view = prefix_ + "/bin/zendra-view";
    // The skip returns from the test at once, so it stands after the renderer's checks, which
    // count either way.
    if (!std::filesystem::exists(view)) GTEST_SKIP() << "zendra-view is not built here";
    const run_result version = sh(shell_quoted(view) + " --version", root_ + "/view.log");
    EXPECT_EQ(version.status, 0) << version.output;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(version.output.rfind("zendra-view ", 0), 0u) << version.output;
}

TEST_F(Installed, ConsumersBuildWithCMakeAtEitherStandardAndWithPkgConfig) {
    for (const char* standard : {"14", "17"}) {
        SCOPED_TRACE(std::string("C++") + standard);
        // Each standard gets its own build directory, so no cached setting passes from one to the
        // other.
        const std::string build = root_ + "/consumer" + standard;
        // Configure, build and run are joined by &&: the first step to fail gives the status, and
        // the log ends with its message.
        const run_result made =
            sh(shell_quoted(CMAKE_COMMAND) + " -S " + shell_quoted(ZENDRA_CONSUMER_DIR) + " -B " +
                   shell_quoted(build) + " -DCMAKE_CXX_STANDARD=" + standard +
                   " -DCMAKE_CXX_FLAGS=" + shell_quoted(ZENDRA_CONSUMER_FLAGS) +
                   " -DCMAKE_EXE_LINKER_FLAGS=" + shell_quoted(ZENDRA_CONSUMER_FLAGS) +
                   " -DCMAKE_PREFIX_PATH=" + shell_quoted(prefix_) + " && " +
                   shell_quoted(CMAKE_COMMAND) + " --build " + shell_quoted(build) + " && " +
                   shell_quoted(build + "/consumer"),
               build + ".log");
        EXPECT_EQ(made.status, 0) << made.output;
        // The headers need C++17: the package raises the consumer's setting.
        EXPECT_NE(made.output.find("consumer ok, C++ 2017"), std::string::npos) << made.output;
    }
    if (sh("command -v pkg-config", root_ + "/which.log").status != 0)
        GTEST_SKIP() << "no pkg-config";
    const std::string pc = prefix_ + "/lib/pkgconfig";
    const std::string binary = root_ + "/consumer-pc";
    // A variable set in front of c++ isn't seen inside $( ), so pkg-config is given its path
    // there. The substitution is left unquoted to split into separate flags, and it follows
    // main.cpp because some linkers resolve symbols from left to right.
    const run_result made =
        sh("PKG_CONFIG_PATH=" + shell_quoted(pc) + " c++ -std=c++17 " + ZENDRA_CONSUMER_FLAGS +
               " " + shell_quoted(std::string(ZENDRA_CONSUMER_DIR) + "/main.cpp") + " -o " +
               shell_quoted(binary) + " $(PKG_CONFIG_PATH=" + shell_quoted(pc) +
               " pkg-config --cflags --libs zendra-gl) && " + shell_quoted(binary),
           root_ + "/pkg-config.log");
    EXPECT_EQ(made.status, 0) << made.output;
    EXPECT_NE(made.output.find("consumer ok"), std::string::npos) << made.output;
}

TEST_F(Installed, AnOlderStandardIsStoppedByOneMessageNamingCxx17) {
    // The compiler is called directly because the CMake package would raise the standard. Checking
    // syntax alone needs no libraries.
    const run_result made =
        sh("c++ -std=c++14 -fsyntax-only -I" + shell_quoted(prefix_ + "/include") + " " +
               shell_quoted(std::string(ZENDRA_CONSUMER_DIR) + "/main.cpp"),
           root_ + "/cxx14.log");
    EXPECT_NE(made.status, 0);
    EXPECT_NE(made.output.find("need C++17 or later"), std::string::npos) << made.output;
    // The #error and the stop after it; nothing from the headers' own code.
    std::size_t errors = 0;
    // Stepping past each match keeps find from returning the same one forever. "fatal error:"
    // counts as well, since it contains the text.
    for (std::size_t at = 0; (at = made.output.find("error:", at)) != std::string::npos; ++at)
        ++errors;
    EXPECT_LE(errors, 2u) << made.output;
    // std::variant arrived with C++17, so its name here would mean the compiler had read on past
    // the stop.
    EXPECT_EQ(made.output.find("variant"), std::string::npos) << made.output;
}

TEST_F(Installed, TheOffscreenExampleBuildsAndRendersWithTheInstalledPackageAlone) {
    const std::string build = root_ + "/offscreen";
    const std::string world = root_ + "/box.wrl";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // example reads it.
    std::ofstream(world) << "#VRML V2.0 utf8\nShape { geometry Box { } }\n";
    const run_result made =
        sh(shell_quoted(CMAKE_COMMAND) + " -S " + shell_quoted(ZENDRA_OFFSCREEN_EXAMPLE_DIR) +
               " -B " + shell_quoted(build) + " -DCMAKE_CXX_FLAGS=" +
               shell_quoted(ZENDRA_CONSUMER_FLAGS) + " -DCMAKE_EXE_LINKER_FLAGS=" +
               shell_quoted(ZENDRA_CONSUMER_FLAGS) + " -DCMAKE_PREFIX_PATH=" +
               shell_quoted(prefix_) + " && " + shell_quoted(CMAKE_COMMAND) + " --build " +
               shell_quoted(build) + " && " + shell_quoted(build + "/thumbnail") + " " +
               shell_quoted(world) + " " + shell_quoted(root_ + "/box.png") + " 32",
           build + ".log");
    EXPECT_EQ(made.status, 0) << made.output;
    EXPECT_TRUE(std::filesystem::exists(root_ + "/box.png")) << made.output;
    // A broken world: the located message and status 1.
    std::ofstream(root_ + "/broken.wrl") << "#VRML V2.0 utf8\nShape {\n";
    // This runs the program built above. Had that build failed, the shell would give 127, not the
    // 1 expected below.
    const run_result broken = sh(shell_quoted(build + "/thumbnail") + " " +
                                     shell_quoted(root_ + "/broken.wrl") + " " +
                                     shell_quoted(root_ + "/broken.png"),
                                 build + "-broken.log");
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.output.find("broken.wrl:3:1: error:"), std::string::npos) << broken.output;
}

TEST_F(Installed, ThePythonModuleImportsFromThePrefix) {
    if (std::string(ZENDRA_PYTHON_DIR).empty()) GTEST_SKIP() << "the Python module is not built";
    const std::string world = root_ + "/py-box.wrl";
    std::ofstream(world) << "#VRML V2.0 utf8\nShape { geometry Box { } }\n";
    // The script sits in single quotes and so can't contain any. The world's path comes in through
    // sys.argv, which spares quoting it inside Python.
    const run_result ran =
        sh("PYTHONPATH=" + shell_quoted(prefix_ + "/" + ZENDRA_PYTHON_DIR) + " " +
               shell_quoted(ZENDRA_PYTHON_EXECUTABLE) +
               " -c 'import sys, zendra; a = zendra.render(sys.argv[1], size=(8, 6)); "
               "print(zendra.__file__, a.shape)' " +
               shell_quoted(world),
           root_ + "/python.log");
    EXPECT_EQ(ran.status, 0) << ran.output;
    // The printed module path shows that the installed copy was imported, not another one on the
    // machine.
    EXPECT_NE(ran.output.find(prefix_), std::string::npos) << ran.output;
    // A size of (8, 6) is width by height, while the array counts rows first: 6 rows, 8 columns, 4
    // values per pixel.
    EXPECT_NE(ran.output.find("(6, 8, 4)"), std::string::npos) << ran.output;
}

TEST_F(Installed, TheGlfwExampleBuildsAgainstTheInstalledPackage) {
    // Without pkg-config the shell returns 127, which skips the test too.
    if (sh("pkg-config --exists glfw3", root_ + "/glfw3.log").status != 0)
        GTEST_SKIP() << "GLFW is not installed";
    const std::string build = root_ + "/glfw";
    // The test command turns the expected exit status 2 into success. The braces tie it to the
    // program's run: without them a build that itself failed with status 2 would pass.
    const run_result made =
        sh(shell_quoted(CMAKE_COMMAND) + " -S " + shell_quoted(ZENDRA_GLFW_EXAMPLE_DIR) + " -B " +
               shell_quoted(build) + " -DCMAKE_CXX_FLAGS=" + shell_quoted(ZENDRA_CONSUMER_FLAGS) +
               " -DCMAKE_EXE_LINKER_FLAGS=" + shell_quoted(ZENDRA_CONSUMER_FLAGS) +
               " -DCMAKE_PREFIX_PATH=" + shell_quoted(prefix_) + " && " +
               shell_quoted(CMAKE_COMMAND) + " --build " + shell_quoted(build) + " && " +
               // It starts (its libraries found) and refuses a bad argument.
               "{ " + shell_quoted(build + "/zendra-glfw") + " --no-such-option; test $? -eq 2; }",
           build + ".log");
    EXPECT_EQ(made.status, 0) << made.output;
}

}  // namespace
