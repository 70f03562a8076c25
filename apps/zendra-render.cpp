// zendra-render: renders a VRML97 scene (or the demo scene) to a PNG file
// without a window.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "headless/render_job.h"

namespace {

constexpr const char* program = "zendra-render";
constexpr const char* usage_line =
    "usage: zendra-render [scene.wrl] [-o out.png] [--size WxH] [--viewpoint NAME] "
    "[--frames N] [--time T [--step S]] [--help]";
// Beyond what any pbuffer of the drivers we meet can hold.
constexpr unsigned long max_side = 16384;
constexpr long max_frames = 1000000;
constexpr double max_seconds = 1e9;  // world times beyond this are no animation
constexpr int exit_usage = 2;

void print_help() {
    std::cout << usage_line << "\n\n"
              << "Renders scene.wrl (the built-in demo scene when none is given) offscreen\n"
              << "and writes the image as a PNG.\n\n"
              << "  -o PATH          output file (default zendra.png)\n"
              << "  --size WxH       image size in pixels (default 640x480)\n"
              << "  --viewpoint NAME bind the Viewpoint with that DEF name first\n"
              << "  --frames N       draw N frames and print the load time, the first\n"
              << "                   frame's time and the median of the others (seconds);\n"
              << "                   with --time, write N frames out-0000.png, out-0001.png, ...\n"
              << "  --time T         show the world at world time T seconds, as if it had\n"
              << "                   run from time 0\n"
              << "  --step S         seconds between the frames of a sequence (default 0.04)\n"
              << "  --help           print this help\n";
}

int usage_error(const std::string& message) {
    std::cerr << program << ": " << message << '\n' << usage_line << '\n';
    return exit_usage;
}

// A whole decimal number from first to last, nothing else.
std::optional<unsigned long> parse_count(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return std::nullopt;
    return value;
}

// A finite decimal number of seconds, not negative.
std::optional<double> parse_seconds(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno == ERANGE || end != text.c_str() + text.size() || !(value >= 0.0) ||
        value > max_seconds)
        return std::nullopt;
    return value;
}

bool parse_size(const std::string& text, unsigned int* width, unsigned int* height) {
    const std::size_t cross = text.find('x');
    if (cross == std::string::npos) return false;
    const auto w = parse_count(text.substr(0, cross));
    const auto h = parse_count(text.substr(cross + 1));
    if (!w || !h || *w == 0 || *h == 0 || *w > max_side || *h > max_side) return false;
    *width = static_cast<unsigned int>(*w);
    *height = static_cast<unsigned int>(*h);
    return true;
}

// Checked before rendering, so that a long render is not lost to a typo.
std::string output_problem(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return "output path " + path + " is a directory";
        if (access(path.c_str(), W_OK) != 0) return "cannot write output file " + path;
        return {};
    }
    const std::size_t slash = path.find_last_of('/');
    const std::string directory =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return "no directory " + directory + " for output file " + path;
    if (access(directory.c_str(), W_OK) != 0)
        return "cannot write output file " + path + " (directory not writable)";
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    zendra::headless::render_request request;
    bool have_scene = false;
    bool have_step = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool takes_value =
            arg == "-o" || arg == "--size" || arg == "--viewpoint" || arg == "--frames" ||
            arg == "--time" || arg == "--step";
        if (arg == "--help" || arg == "-h") {
            print_help();
            return EXIT_SUCCESS;
        }
        if (takes_value) {
            if (i + 1 >= argc) return usage_error("option " + arg + " needs a value");
            const std::string value = argv[++i];
            if (arg == "-o") {
                if (value.empty()) return usage_error("option -o needs a file name");
                request.output_path = value;
            } else if (arg == "--size") {
                if (!parse_size(value, &request.width, &request.height))
                    return usage_error("bad size '" + value + "': expected WxH, each from 1 to " +
                                       std::to_string(max_side));
            } else if (arg == "--time" || arg == "--step") {
                const auto seconds = parse_seconds(value);
                if (!seconds || (arg == "--step" && *seconds <= 0.0))
                    return usage_error("bad " + arg.substr(2) + " '" + value + "': expected seconds");
                (arg == "--time" ? request.time : request.step) = *seconds;
                request.timed = request.timed || arg == "--time";
                have_step = have_step || arg == "--step";
            } else if (arg == "--viewpoint") {
                if (value.empty()) return usage_error("option --viewpoint needs a name");
                request.viewpoint = value;
            } else {
                const auto frames = parse_count(value);
                if (!frames || *frames == 0 || *frames > static_cast<unsigned long>(max_frames))
                    return usage_error("bad frame count '" + value + "': expected 1 to " +
                                       std::to_string(max_frames));
                request.frames = static_cast<int>(*frames);
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage_error("unknown option '" + arg + "'");
        } else if (have_scene) {
            return usage_error("more than one scene file ('" + request.scene_path + "' and '" +
                               arg + "')");
        } else {
            if (arg.empty()) return usage_error("empty scene file name");
            request.scene_path = arg;
            have_scene = true;
        }
    }
    if (have_step && !(request.timed && request.frames > 0))
        return usage_error("--step needs --time and --frames");
    const std::string problem = output_problem(request.output_path);
    if (!problem.empty()) return usage_error(problem);

    return zendra::headless::run_render(request, std::cout, std::cerr, program);
}
