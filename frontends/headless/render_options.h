// zendra-render's command line: one table row per option, parsed into a
// batch request without running anything, so that it can be tested
// without a process.
#pragma once

#include <string>
#include <vector>

#include "headless/batch.h"

namespace zendra::headless {

struct render_options {
    batch_request batch;
    bool help = false;
    bool version = false;
    // Options that do nothing together, said once each before rendering.
    std::vector<std::string> warnings;
};

// The scene files a list names, one a line (blank lines skipped, a
// trailing carriage return dropped): "-" reads standard input. The reason
// when it cannot be read, else empty.
std::string read_file_list(const std::string& list, std::vector<std::string>& scenes);

// Parses the arguments after the program's name. An empty result means
// success; otherwise it is the one-line reason, naming the argument.
// Options may be given as "--name value" or "--name=value".
std::string parse_render_options(const std::vector<std::string>& args, render_options& options);

// The usage line, and the help text with one line per option.
std::string render_usage_line();
std::string render_help_text();

}  // namespace zendra::headless
