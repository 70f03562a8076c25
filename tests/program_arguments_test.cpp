// What both programs say about their arguments, as a user sees it: the
// version, and for each refused argument one line naming it, the usage
// line, and exit status 2. Nothing here opens a window.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/command_line.h"

namespace {

// The status stays -1 unless the command exited normally, so a command that ended in another way
// cannot match the 0 or 2 the tests expect.
struct run_result {
    int status = -1;
    std::string out, err;
};

using zendra::testing_support::shell_quoted;
using zendra::testing_support::slurp;

// Runs the program with no display, so that a window could not open.
run_result run(const std::string& program, const std::vector<std::string>& args) {
    // The process id keeps test processes that share the temporary directory from overwriting each
    // other's captures. Within one process each call reuses the same two names, so calls must not
    // overlap.
    const std::string base = testing::TempDir() + "program_arguments_" + std::to_string(getpid());
    std::string command = "DISPLAY=:nowhere " + shell_quoted(program);
    for (const auto& a : args) command += " " + shell_quoted(a);
    // Empty standard input gives a program that tries to read it end-of-file at once, instead of
    // leaving the test waiting.
    command +=
        " >" + shell_quoted(base + ".out") + " 2>" + shell_quoted(base + ".err") + " </dev/null";
    const int raw = std::system(command.c_str());
    run_result r;
    // The value from std::system is a wait status, not the exit code, so it has to be unpacked
    // before it can be compared with 2.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(base + ".out");
    r.err = slurp(base + ".err");
    std::remove((base + ".out").c_str());
    std::remove((base + ".err").c_str());
    return r;
}

struct program_case {
    const char* name;
    const char* path;
};

// The name is compared with the program's output as well as used for tracing, so it must match
// what the program prints exactly.
const program_case programs[] = {
    {"zendra-render", ZENDRA_RENDER_PATH},
    {"zendra-view", ZENDRA_VIEW_PATH},
};

TEST(ProgramArguments, BothProgramsTellTheirVersion) {
    for (const program_case& p : programs) {
        SCOPED_TRACE(p.name);
        if (access(p.path, X_OK) != 0) GTEST_SKIP() << "no " << p.path;
        const run_result r = run(p.path, {"--version"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, std::string(p.name) + " " + ZENDRA_VERSION + "\n");
        EXPECT_EQ(r.err, "");
    }
}

TEST(ProgramArguments, RefusedArgumentsAreNamedWithTheUsageAndStatusTwo) {
    // The text in named must occur in the reason line: the bad value where one was given, as
    // "640x0", or the option itself where its value is absent or the option is unknown.
    struct refused {
        std::vector<std::string> args;
        const char* named;
    };
    const refused cases[] = {
        {{"--size", "-5x480"}, "-5x480"}, {{"--size", "640x0"}, "640x0"},
        {{"--size=12x34x"}, "12x34x"},    {{"--size", "99999x480"}, "99999x480"},
        {{"--size"}, "--size"},           {{"--frobnicate"}, "--frobnicate"},
        {{"--size", "12"}, "12"},
    };
    for (const program_case& p : programs) {
        if (access(p.path, X_OK) != 0) continue;
        for (const refused& c : cases) {
            SCOPED_TRACE(std::string(p.name) + " " + testing::PrintToString(c.args));
            const run_result r = run(p.path, c.args);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            std::istringstream lines(r.err);
            std::string reason, usage, extra;
            std::getline(lines, reason);
            std::getline(lines, usage);
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test.
            EXPECT_EQ(reason.rfind(std::string(p.name) + ": ", 0), 0u) << r.err;
            EXPECT_NE(reason.find(c.named), std::string::npos) << reason;
            EXPECT_EQ(usage.rfind(std::string("usage: ") + p.name, 0), 0u) << r.err;
            // A third read must fail, which holds the error output to two lines. The newline that
            // ends the usage line does not count as another line.
            EXPECT_FALSE(std::getline(lines, extra)) << r.err;
        }
    }
}

}  // namespace
