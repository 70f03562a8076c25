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
};

// Parses the arguments after the program's name. An empty result means
// success; otherwise it is the one-line reason, naming the argument.
// Options may be given as "--name value" or "--name=value".
std::string parse_render_options(const std::vector<std::string>& args, render_options& options);

// The usage line, and the help text with one line per option.
std::string render_usage_line();
std::string render_help_text();

}  // namespace zendra::headless
