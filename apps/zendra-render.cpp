// zendra-render: renders VRML97 scenes (or the demo scene) to PNG or JPEG
// images without a window.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "headless/batch.h"
#include "headless/render_options.h"

namespace {

constexpr const char* program = "zendra-render";

}  // namespace

int main(int argc, char** argv) {
    zendra::headless::render_options options;
    const std::string problem = zendra::headless::parse_render_options(
        std::vector<std::string>(argv + 1, argv + argc), options);
    if (!problem.empty()) {
        std::cerr << program << ": " << problem << '\n'
                  << zendra::headless::render_usage_line() << '\n';
        return zendra::headless::render_usage;
    }
    if (options.help) {
        std::cout << zendra::headless::render_help_text();
        return EXIT_SUCCESS;
    }
    if (options.version) {
        std::cout << program << ' ' << ZENDRA_VERSION << '\n';
        return EXIT_SUCCESS;
    }
    for (const std::string& warning : options.warnings)
        std::cerr << program << ": warning: " << warning << '\n';
    // With the image on standard output, every message goes to standard error.
    std::ostream& out = options.batch.settings.output_path == "-" && options.batch.out_dir.empty()
                            ? std::cerr
                            : std::cout;
    return zendra::headless::run_batch(options.batch, out, std::cerr, program);
}
