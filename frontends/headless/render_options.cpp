/*
 * Reads the command line into a render_options and writes the help. Each argument is a scene or an
 * option found in option_table, whose row checks and stores the value; the same rows make the help
 * text, so a new row is both parsed and explained. Options may come in any order, so what they
 * mean together is judged only after the last one. Problems travel as returned text, empty for
 * success, and the first ends the parsing. The list of options seen tells a value that was given
 * from a default that happens to be the same.
 */
#include "headless/render_options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <unordered_map>

namespace zendra::headless {

namespace {

// Beyond what any pbuffer of the drivers we meet can hold.
constexpr unsigned long max_side = 16384;
// The parsed count is stored as an int, so this has to stay within an int's range.
constexpr unsigned long max_frames = 1000000;
constexpr unsigned long max_jobs = 256;
// The largest difference two 8-bit channels can have.
constexpr unsigned long max_tolerance = 255;
// The help's layout: where the options' explanations start, and how wide
// it runs.
constexpr std::size_t help_column = 26;
constexpr std::size_t help_width = 79;

// A whole decimal number from first to last, nothing else.
std::optional<unsigned long> parse_count(const std::string& text) {
    // Checked first because strtoul also takes leading spaces and signs, and would turn "-1" into
    // a huge number.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // strtoul sets errno only on failure; an old ERANGE left standing would refuse a good number.
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return std::nullopt;
    return value;
}

// Both bounds are allowed values.
std::optional<unsigned long> parse_in(const std::string& text, unsigned long low,
                                      unsigned long high) {
    const auto n = parse_count(text);
    if (!n || *n < low || *n > high) return std::nullopt;
    return n;
}

// Seconds of world time: a finite decimal number, not negative, at most
// this (beyond it no world animates).
constexpr double max_seconds = 1e9;
std::optional<double> parse_seconds(const std::string& text) {
    // Keeps out what strtod would also read: "inf", "nan", hexadecimal such as "0x10", and leading
    // spaces.
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The characters may be right and the number still wrong: "1e" and "1-2" stop strtod before
    // the end of the text. Writing !(value >= 0.0) rather than value < 0.0 would refuse a NaN as
    // well.
    if (errno == ERANGE || end != text.c_str() + text.size() || !(value >= 0.0) ||
        value > max_seconds)
        return std::nullopt;
    return value;
}

// "X,Y,Z": three finite numbers.
std::optional<vec3f> parse_triple(const std::string& text) {
    float v[3];
    const char* p = text.c_str();
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        errno = 0;
        v[i] = std::strtof(p, &end);
        // `end` equal to `p` means that no number was there. strtof takes "inf" and "nan" as
        // numbers, so those are refused here.
        if (end == p || errno == ERANGE || !std::isfinite(v[i])) return std::nullopt;
        p = end;
        // Commas stand between numbers only, and right behind them: "1, 2,3" is read, since strtof
        // skips spaces before a number, but "1 ,2,3" is not.
        if (i < 2) {
            if (*p != ',') return std::nullopt;
            ++p;
        }
    }
    // Refuses anything after the third number, such as the last comma of "1,2,3,".
    if (*p != '\0') return std::nullopt;
    return vec3f(v[0], v[1], v[2]);
}

// A direction that is not 0,0,0 into `into`; the reason otherwise.
std::string set_direction(const std::string& text, const char* what,
                          std::optional<vec3f>& into) {
    const auto d = parse_triple(text);
    // Zero has no direction and could not be normalized in check_together. `into` is set only on
    // success.
    if (!d || d->length() == 0.0f)
        return std::string("bad ") + what + " '" + text + "': expected X,Y,Z, not 0,0,0";
    into = d;
    return {};
}

using setter = std::string (*)(render_options&, const std::string&);

// One option. `set` is a plain function pointer, so the lambdas in the table cannot capture
// anything and reach their target through the render_options they are given. It returns the
// problem, or an empty string once the value is stored.
struct option_row {
    const char* name;
    const char* alias;  // or null
    // The parser reads this too: a row with a value text takes an argument, one without refuses
    // "=".
    const char* value;  // what the value is, for the help; null for a flag
    const char* help;
    setter set;
};

// The settings are one request shared by the whole batch; what differs between images, such as the
// view in a list, sits in the batch itself.
render_request& req(render_options& o) { return o.batch.settings; }

// One row an option, in the order the help lists them.
const option_row option_table[] = {
    {"-o", "--output", "PATH",
     "output image, .png or .jpg/.jpeg (default zendra.png, or none with --compare); - for "
     "standard output; for several scenes a pattern with {name} (the file's name) or {path} "
     "(its path, with _ for /), and {ext} (its ending, as wrl or x3d); the folders it names "
     "are made",
     [](render_options& o, const std::string& v) -> std::string {
         if (v.empty()) return "option -o needs a file name";
         req(o).output_path = v;
         return {};
     }},
    {"--out-dir", nullptr, "DIR",
     "write each scene's image as DIR/NAME.png (or --format); scenes of one name with other "
     "endings as DIR/NAME.EXT.png",
     [](render_options& o, const std::string& v) -> std::string {
         // The rest of the code takes an empty out_dir to mean that the option was not given, so
         // an empty value must not get through.
         if (v.empty()) return "option --out-dir needs a directory";
         o.batch.out_dir = v;
         return {};
     }},
    {"--format", nullptr, "png|jpg", "image format for --out-dir and -o -",
     [](render_options& o, const std::string& v) -> std::string {
         const auto f = format_named(v);
         if (!f) return "unknown image format '" + v + "': expected png or jpg";
         o.batch.format = *f;
         return {};
     }},
    {"--size", nullptr, "WxH", "image size in pixels (default 640x480)",
     [](render_options& o, const std::string& v) -> std::string {
         // Splits at the first "x": "640x480x2" leaves "480x2" for the height, which is not a
         // number. Both sides must be good before either is stored.
         const std::size_t cross = v.find('x');
         const auto w =
             cross == std::string::npos ? std::nullopt : parse_in(v.substr(0, cross), 1, max_side);
         const auto h =
             cross == std::string::npos ? std::nullopt : parse_in(v.substr(cross + 1), 1, max_side);
         if (!w || !h)
             return "bad size '" + v + "': expected WxH, each from 1 to " +
                    std::to_string(max_side);
         req(o).width = static_cast<unsigned int>(*w);
         req(o).height = static_cast<unsigned int>(*h);
         return {};
     }},
    {"--viewpoint", nullptr, "NAME|N",
     "bind the Viewpoint with that DEF name, or the Nth in file order (from 0)",
     [](render_options& o, const std::string& v) -> std::string {
         if (v.empty()) return "option --viewpoint needs a name or a number";
         // Kept as text, because whether it is a name or an index can be settled only once the
         // scene is loaded.
         req(o).viewpoint = v;
         return {};
     }},
    {"--view-all", nullptr, nullptr,
     "frame the whole scene tightly from the bound view's direction",
     [](render_options& o, const std::string&) -> std::string {
         req(o).view.view_all = true;
         return {};
     }},
    {"--view", nullptr, "NAME[,NAME...]",
     "look from front, back, left, right, top, bottom or iso, framed tightly; several, "
     "comma-separated, give an image each (named by {view}, or NAME-VIEW in --out-dir)",
     [](render_options& o, const std::string& v) -> std::string {
         std::vector<view_preset> views;
         // The added comma makes getline return a last empty word, so "front," is refused as an
         // unknown view instead of passing as "front". An empty value gives one empty word, so
         // `views` is not empty when the loop ends.
         std::istringstream words(v + ",");
         for (std::string word; std::getline(words, word, ',');) {
             const auto preset = view_preset_named(word);
             if (!preset)
                 return "unknown view '" + word +
                        "': expected front, back, left, right, top, bottom or iso";
             // The same view twice would give two images of one name.
             if (std::find(views.begin(), views.end(), *preset) != views.end())
                 return "view '" + word + "' given twice";
             views.push_back(*preset);
         }
         req(o).view.preset = views.front();
         // The list is kept only for two views or more; a single one lives in the preset alone,
         // and its image keeps the plain name. Storing an empty list also drops the views of an
         // earlier --view.
         o.batch.views = views.size() > 1 ? views : std::vector<view_preset>{};
         return {};
     }},
    {"--dir", nullptr, "X,Y,Z", "look along this direction, framed tightly",
     [](render_options& o, const std::string& v) {
         // --dir and --up may come in either order; whether they fit is looked at after all
         // options are read.
         return set_direction(v, "direction", req(o).view.dir);
     }},
    {"--up", nullptr, "X,Y,Z", "with --dir: the direction shown as up",
     [](render_options& o, const std::string& v) {
         return set_direction(v, "up direction", req(o).view.up);
     }},
    {"--z-up", nullptr, nullptr, "the model's up is +z (CAD and part models), not +y",
     [](render_options& o, const std::string&) -> std::string {
         req(o).view.z_up = true;
         return {};
     }},
    {"--background", nullptr, "R,G,B|transparent",
     "clear to this colour (0 to 1 each) instead of the scene's Background, or to "
     "transparent (PNG alpha)",
     [](render_options& o, const std::string& v) -> std::string {
         if (v == "transparent") {
             req(o).background = background_mode::transparent;
             return {};
         }
         const auto c = parse_triple(v);
         // parse_triple has already refused infinities and NaN, so these comparisons cover every
         // value that is left.
         if (!c || c->x < 0 || c->y < 0 || c->z < 0 || c->x > 1 || c->y > 1 || c->z > 1)
             return "bad background '" + v + "': expected R,G,B from 0 to 1, or transparent";
         // The mode is set each time, so that the last --background wins over an earlier
         // "transparent".
         req(o).background = background_mode::colour;
         req(o).background_colour = color(c->x, c->y, c->z);
         return {};
     }},
    {"--headlight", nullptr, "on|off", "switch the headlight on or off, whatever the scene says",
     [](render_options& o, const std::string& v) -> std::string {
         if (v != "on" && v != "off") return "bad headlight '" + v + "': expected on or off";
         // Stores a value for "off" too: only an option not given leaves the choice to the scene.
         req(o).headlight = v == "on";
         return {};
     }},
    {"--quality", nullptr, "N", "JPEG quality from 1 to 100 (default 90)",
     [](render_options& o, const std::string& v) -> std::string {
         const auto q = parse_in(v, lowest_jpeg_quality, highest_jpeg_quality);
         if (!q) return "bad quality '" + v + "': expected 1 to 100";
         req(o).quality = static_cast<int>(*q);
         return {};
     }},
    {"--jobs", "-j", "N", "render several scenes in N processes at once (default 1)",
     [](render_options& o, const std::string& v) -> std::string {
         const auto j = parse_in(v, 1, max_jobs);
         if (!j) return "bad job count '" + v + "': expected 1 to " + std::to_string(max_jobs);
         o.batch.jobs = static_cast<unsigned int>(*j);
         return {};
     }},
    {"--compare", nullptr, "REF",
     "compare with a reference PNG or JPEG; report the differing pixels and fail if any; "
     "for several images a directory (ending in /) of references of the images' names",
     [](render_options& o, const std::string& v) -> std::string {
         if (v.empty()) return "option --compare needs a reference image";
         req(o).compare_path = v;
         return {};
     }},
    {"--threshold", nullptr, "T",
     "with --compare: the largest channel difference (0 to 255) still counted equal (default 0)",
     [](render_options& o, const std::string& v) -> std::string {
         const auto t = parse_in(v, 0, max_tolerance);
         if (!t) return "bad threshold '" + v + "': expected 0 to 255";
         req(o).compare_tolerance = static_cast<int>(*t);
         return {};
     }},
    {"--frames", nullptr, "N",
     "draw N frames and print the load time, the first frame's time and the median of the "
     "others (seconds)",
     [](render_options& o, const std::string& v) -> std::string {
         const auto f = parse_in(v, 1, max_frames);
         // Starts at 1 because 0 is what the request holds when no timing is asked for.
         if (!f) return "bad frame count '" + v + "': expected 1 to " + std::to_string(max_frames);
         req(o).frames = static_cast<int>(*f);
         return {};
     }},
    {"--aa", nullptr, "N",
     "anti-aliasing with N samples a pixel (default 4; 0 draws each pixel from one sample)",
     [](render_options& o, const std::string& v) -> std::string {
         const auto n = parse_in(v, 0, max_antialiasing);
         if (!n)
             return "bad sample count '" + v + "': expected 0 to " +
                    std::to_string(max_antialiasing);
         req(o).antialiasing = static_cast<unsigned int>(*n);
         return {};
     }},
    {"--time", nullptr, "T",
     "show the world at world time T seconds, as if it had run from time 0; with --frames N, "
     "write N images OUT-0000.png, OUT-0001.png, ... --step apart",
     [](render_options& o, const std::string& v) -> std::string {
         const auto t = parse_seconds(v);
         if (!t) return "bad time '" + v + "': expected seconds from 0";
         // Kept apart from the time because "--time 0" means something: with --frames it asks for
         // a sequence from 0, where --frames alone times the drawing.
         req(o).timed = true;
         req(o).time = *t;
         return {};
     }},
    {"--step", nullptr, "S", "with --time and --frames: seconds between frames (default 0.04)",
     [](render_options& o, const std::string& v) -> std::string {
         const auto t = parse_seconds(v);
         // parse_seconds lets 0 through, but with it every frame would show the same moment.
         if (!t || *t <= 0.0) return "bad step '" + v + "': expected seconds above 0";
         req(o).step = *t;
         return {};
     }},
    {"--files-from", nullptr, "FILE",
     "render the scene files FILE names, one a line, after those given; - reads standard input",
     [](render_options& o, const std::string& v) -> std::string {
         if (v.empty()) return "option --files-from needs a file";
         // The list is read while the options are parsed, so one that cannot be read counts as a
         // bad argument and nothing is rendered.
         return read_file_list(v, o.batch.scenes);
     }},
    {"--timeout", nullptr, "SECONDS",
     "give each scene at most this long (all its images); past it the scene fails and the "
     "batch goes on",
     [](render_options& o, const std::string& v) -> std::string {
         const auto t = parse_seconds(v);
         if (!t || *t <= 0.0) return "bad timeout '" + v + "': expected seconds above 0";
         o.batch.timeout = *t;
         return {};
     }},
    {"--progress", nullptr, nullptr,
     "show progress on standard error even when it is not a terminal (it is shown on one)",
     [](render_options& o, const std::string&) -> std::string {
         o.batch.progress = progress_mode::always;
         return {};
     }},
    {"--quiet", "-q", nullptr, "print errors only: no \"wrote\" lines, warnings or progress",
     [](render_options& o, const std::string&) -> std::string {
         o.batch.quiet = true;
         // Progress is switched off here and once more after all options are read, so that a
         // --progress after --quiet does not bring it back.
         o.batch.progress = progress_mode::never;
         o.batch.settings.quiet = true;
         return {};
     }},
    {"--version", nullptr, nullptr, "print the version",
     [](render_options& o, const std::string&) -> std::string {
         // Only a flag: the parser looks at it and at `help` right after the setter and returns,
         // and acting on it is left to the caller.
         o.version = true;
         return {};
     }},
    {"--help", "-h", nullptr, "print this help",
     [](render_options& o, const std::string&) -> std::string {
         o.help = true;
         return {};
     }},
};

const option_row* find_option(const std::string& name) {
    // Names must match in full; there are no abbreviations. The result points into the static
    // table, so it stays valid.
    for (const option_row& row : option_table)
        if (name == row.name || (row.alias && name == row.alias)) return &row;
    return nullptr;
}

// `name` has to be the row's main name, "-o" and not "--output", because that is what the parser
// records.
bool given(const std::vector<std::string>& seen, const char* name) {
    for (const std::string& s : seen)
        if (s == name) return true;
    return false;
}

// Below this sine of the angle between them, an up and a direction are
// parallel: no picture has that up.
constexpr float parallel_limit = 1e-6f;

std::string triple_text(const vec3f& v) {
    // A stream writes "0,0,1", where std::to_string would give "0.000000,0.000000,1.000000".
    std::ostringstream text;
    text << v.x << ',' << v.y << ',' << v.z;
    return text.str();
}

// What the options mean together, once all are read.
std::string check_together(const render_options& o, const std::vector<std::string>& seen) {
    const batch_request& b = o.batch;
    const render_request& r = b.settings;
    const bool several = b.scenes.size() > 1;
    const bool to_stdout = r.output_path == "-";
    // output_path has a default, so it cannot tell whether -o was given; the list of options seen
    // can.
    if (!b.out_dir.empty() && given(seen, "-o")) return "give either -o or --out-dir, not both";
    // Refused even when both agree, as in "--format png -o a.png": with a named file --format has
    // no say.
    if (given(seen, "--format") && b.out_dir.empty() && !to_stdout)
        return "--format goes with --out-dir or -o -; with -o the file's extension decides";
    // A pattern without {name} or {path} would give every scene the same image. --out-dir puts the
    // names in by itself.
    if (several && b.out_dir.empty() && r.output_path.find(name_placeholder) == std::string::npos &&
        r.output_path.find(path_placeholder) == std::string::npos)
        return std::to_string(b.scenes.size()) +
               " scenes need --out-dir DIR or -o with {name} or {path} in it";

    if (to_stdout && several) return "only one scene can be written to standard output";
    // Asked only where the path itself has to show the format; --out-dir and standard output have
    // --format for that.
    if (b.out_dir.empty() && !to_stdout && !format_for_path(r.output_path))
        return "cannot tell the image format of '" + r.output_path +
               "': give it a .png, .jpg or .jpeg ending";
    if (r.view.up && !r.view.dir) return "--up goes with --dir";
    // The product of two unit vectors is as long as the sine of their angle: 0 for 0,0,1 against
    // 0,0,-1, and 1 for 0,1,0 against it. set_direction has refused zero vectors, so both can be
    // normalized.
    if (r.view.up && r.view.dir &&
        (r.view.dir->normalize() * r.view.up->normalize()).length() < parallel_limit)
        return "--up " + triple_text(*r.view.up) + " is parallel to --dir " +
               triple_text(*r.view.dir) + ": an up direction must lie across the view";
    if (r.view.view_all && (r.view.preset || r.view.dir))
        return std::string("give either --view-all or ") + (r.view.dir ? "--dir" : "--view") +
               ", not both: each chooses the direction";
    // Looks at the options seen, since the step's default would otherwise always seem to be given.
    if (given(seen, "--step") && !(r.timed && r.frames > 0))
        return "--step needs --time and --frames";
    if (r.timed && r.frames > 0 && to_stdout)
        return "a sequence of frames cannot be written to standard output";
    if (r.view.preset && r.view.dir) return "give either --view or --dir, not both";
    // The final "/" alone makes it a directory, the same test as in reference_for; the disk is not
    // looked at.
    const bool reference_dir = !r.compare_path.empty() && r.compare_path.back() == '/';
    if (!r.compare_path.empty() && (several || b.views.size() > 1) && !reference_dir)
        return "--compare with several images takes a directory of references, ending in /";
    // The reference in a directory is found by the image's file name, and standard output has
    // none.
    if (reference_dir && to_stdout) return "--compare with a directory needs images with names";
    if (!r.compare_path.empty() && r.timed && r.frames > 0)
        return "--compare takes one image, not a sequence of frames";
    if (given(seen, "--threshold") && r.compare_path.empty())
        return "--threshold goes with --compare";
    // Picks the format as the job will. The fallback to png is not reached here, because a path
    // without a known ending was refused above.
    const image_format format = b.out_dir.empty() && !to_stdout
                                    ? format_for_path(r.output_path).value_or(image_format::png)
                                    : b.format;
    if (r.background == background_mode::transparent && format == image_format::jpeg)
        return "a JPEG image cannot be transparent: write a .png";
    const bool several_views = b.views.size() > 1;
    if (several_views) {
        if (to_stdout) return "several views cannot all be written to standard output";
        // --out-dir adds the view to the name by itself; a pattern has to say where it goes.
        if (b.out_dir.empty() && r.output_path.find(view_placeholder) == std::string::npos)
            return "several views need --out-dir DIR or -o with {view} in it";
    }
    // Placeholders alone do not keep names apart: x/a.wrl and y/a.wrl both become a.png under
    // "{name}.png". A scene listed twice is caught here as well.
    if (several || several_views) {
        // Two images of one name would overwrite each other.
        std::vector<std::string> views;
        for (view_preset v : b.views) views.push_back(view_preset_name(v));
        // One empty view stands for "no list", so that the loop below still names each scene once.
        if (views.empty()) views.push_back(std::string());
        // Made once, ahead of the loops, because its constructor goes through all the scenes.
        const output_names names(b);
        std::unordered_map<std::string, std::size_t> first_with;
        for (std::size_t i = 0; i < b.scenes.size(); ++i)
            for (const std::string& view : views) {
                const std::string name = names.output_for(b.scenes[i], view);
                // Keeps the index of the first scene with this name; emplace does not replace it,
                // so the message can name both scenes.
                const auto [at, added] = first_with.emplace(name, i);
                if (!added)
                    return "'" + b.scenes[at->second] + "' and '" + b.scenes[i] +
                           "' would both be written to " + name +
                           ": -o 'DIR/{path}.png' names images by their directories too";
            }
    }
    return {};
}

// What the options say that does nothing, once all are read.
std::vector<std::string> warnings_for(const render_options& o, const std::vector<std::string>& seen) {
    std::vector<std::string> warnings;
    const batch_request& b = o.batch;
    const render_request& r = b.settings;
    // The same split as in check_together: with --out-dir or standard output the format comes from
    // --format.
    const bool named_by_path = b.out_dir.empty() && r.output_path != "-";
    const image_format format = named_by_path
                                    ? format_for_path(r.output_path).value_or(image_format::png)
                                    : b.format;
    // A warning rather than a problem, since the image comes out the same. A run that only
    // compares writes no image and gets no warning.
    if (given(seen, "--quality") && r.write_image && format != image_format::jpeg)
        warnings.push_back("--quality is for JPEG images: the PNG images ignore it");
    return warnings;
}

}  // namespace

std::string parse_render_options(const std::vector<std::string>& args, render_options& o) {
    // The main names of the options given, in order, whichever alias was typed.
    std::vector<std::string> seen;
    bool only_files = false;  // after "--"
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A scene is whatever does not look like an option: "-", a single character, a name
        // without a leading dash, and after "--" everything, even "-x.wrl". An empty argument
        // lands here too and is refused.
        if (only_files || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            if (arg.empty()) return "empty scene file name";
            o.batch.scenes.push_back(arg);
            continue;
        }
        if (arg == "--") {
            only_files = true;
            continue;
        }
        // Only long options may hold their value after "=". "--size=640x480" splits into "--size"
        // and "640x480", at the first "=", so a value may contain more of them. "-o=x" is looked
        // up whole and is unknown.
        const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
        const std::string name = arg.substr(0, equals);
        const option_row* row = find_option(name);
        if (!row) return "unknown option '" + arg + "'";
        std::string value;
        if (row->value) {
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else {
                if (i + 1 >= args.size()) return "option " + arg + " needs a value";
                // The next argument is taken whatever it looks like, which is what lets "-o -" and
                // "--dir -1,0,0" work. Moving `i` on keeps it from being read again as a scene.
                value = args[++i];
            }
        } else if (equals != std::string::npos) {
            return "option " + name + " takes no value";
        }
        // Given twice, an option simply runs its setter again.
        std::string problem = row->set(o, value);
        if (!problem.empty()) return problem;
        seen.push_back(row->name);
        // Returning here also skips the checks below, so "--help" is not refused for options that
        // do not fit together. A bad argument before it is still reported.
        if (o.help || o.version) return {};  // the rest is not looked at
    }
    batch_request& b = o.batch;
    render_request& r = b.settings;
    if (b.quiet) b.progress = progress_mode::never;
    // A comparison alone writes nothing; its images keep names, for
    // their references in a directory.
    if (!r.compare_path.empty() && !given(seen, "-o") && b.out_dir.empty()) {
        // Has to happen before check_together, which would otherwise find the default path without
        // placeholders and refuse several scenes. With two views the pattern is
        // "{name}-{view}.png": a.wrl seen from "top" is called "a-top.png", and reference_for
        // looks for that name in the directory.
        r.write_image = false;
        if (b.scenes.size() > 1 || b.views.size() > 1)
            r.output_path = std::string(name_placeholder) +
                            (b.views.size() > 1 ? std::string("-") + view_placeholder : "") + ".png";
    }
    std::string problem = check_together(o, seen);
    // Warnings are worked out only for options that passed, since those that did not are not run.
    if (problem.empty()) o.warnings = warnings_for(o, seen);
    return problem;
}

std::string read_file_list(const std::string& list, std::vector<std::string>& scenes) {
    std::ifstream file;
    if (list != "-") {
        file.open(list);
        if (!file) return "cannot read file list " + list + ": " + std::strerror(errno);
    }
    // Both cases share the loop through one reference; for "-" the file stream is never opened.
    std::istream& in = list == "-" ? std::cin : file;
    for (std::string line; std::getline(in, line);) {
        // A list with Windows line ends would otherwise leave "\r" at the end of each name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Empty lines must be dropped, because an empty scene path means the demo scene. Spaces
        // are kept as part of the name.
        if (!line.empty()) scenes.push_back(line);
    }
    // getline stops at the end and on a read error alike; bad() tells them apart. Names read
    // before the error are already in `scenes`.
    if (in.bad()) return "cannot read file list " + list;
    return {};
}

std::string render_usage_line() {
    return "usage: zendra-render [scene.wrl ...] [-o OUT | --out-dir DIR] [options]";
}

std::string render_help_text() {
    std::ostringstream text;
    text << render_usage_line() << "\n\n"
         << "Renders each scene (the built-in demo scene when none is given) offscreen and\n"
         << "writes it as a PNG or JPEG image, at world time 0 unless --time says\n"
         << "otherwise. A scene without a Viewpoint is framed tightly from the front,\n"
         << "once, as it opens. Scenes are rendered by worker processes taking the next\n"
         << "from one queue; a worker that dies costs its scene alone, named.\n\n";
    // Lists the options in the table's order, each with its alias and value where it has them.
    for (const option_row& row : option_table) {
        std::string left = row.name;
        if (row.alias) left += std::string(", ") + row.alias;
        if (row.value) left += std::string(" ") + row.value;
        text << "  " << left;
        // The option's words, wrapped into the column beside its name.
        std::size_t at = 2 + left.size();
        // `at` is the column reached on the current line. "--size WxH" ends at 12 and is padded to
        // 26; "--background R,G,B|transparent" ends at 32, leaves no gap, and so gets a line to
        // itself.
        if (at + 2 > help_column) {
            text << '\n';
            at = 0;
        }
        std::istringstream words(row.help);
        bool first = true;
        for (std::string word; words >> word; first = false) {
            // The 1 is the space before the word: from column 70 a word of 8 letters ends at 79
            // and stays, one of 9 moves to the next line.
            if (!first && at + 1 + word.size() > help_width) {
                text << '\n';
                at = 0;
            }
            // Below the help column nothing of the explanation is on this line yet, after the name
            // as after a wrap, so it is filled up to the column. Otherwise one space parts the
            // words.
            if (at < help_column) {
                text << std::string(help_column - at, ' ');
                at = help_column;
            } else {
                text << ' ';
                ++at;
            }
            text << word;
            at += word.size();
        }
        text << '\n';
    }
    text << "\nExit status: 0 success; 1 a scene, output or comparison failed (in a batch,\n"
         << "any of them; the others are still rendered), or SIGINT or SIGTERM stopped\n"
         << "the batch; 2 bad arguments.\n";
    return text.str();
}

}  // namespace zendra::headless
