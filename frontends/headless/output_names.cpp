/*
 * Turns scene paths into the paths of their images, and checks or prepares those paths on disk.
 * The constructor walks the batch's scenes once and notes, for each stem, whether its scenes agree
 * on their ending; output_for only reads those notes, so the scene list has to be complete before
 * the object is made. It keeps a reference to the batch, which must outlive it. Naming is plain
 * string work without a look at the disk; the directory and output checks at the end do touch it,
 * and give the reason for a failure as text, empty for success.
 */
#include "headless/output_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "headless/batch.h"

namespace zendra::headless {

namespace {

// Endings taken off a scene's file name, longest first.
const char* const scene_endings[] = {".wrl.gz", ".x3dv.gz", ".x3d.gz", ".wrl",
                                     ".x3dv",   ".x3d",     ".gz",     ".vrml"};

// Stands for "the scenes of this stem differ in their endings": no ending
// holds a "/".
const char* const mixed_endings = "/";

// Strictly longer, so that a file called just ".wrl" keeps its name instead of leaving an empty
// stem.
bool ends_with(const std::string& s, const std::string& end) {
    return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so the loop ends even when `to` contains
    // `from`. An empty `from` would match everywhere and never end.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string file_name(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void note_ending(std::map<std::string, std::string>& endings, const std::string& stem,
                 const std::string& ending) {
    // emplace leaves an entry that is already there. With a.wrl, a.x3d and a.wrl again, "a" holds
    // "wrl", then "/", and stays "/", since no ending equals it.
    const auto [at, added] = endings.emplace(stem, ending);
    if (!added && at->second != ending) at->second = mixed_endings;
}

// The stem, with its ending when scenes of that stem differ in theirs.
std::string kept_apart(const std::map<std::string, std::string>& endings, const std::string& stem,
                       const std::string& ending) {
    const auto at = endings.find(stem);
    const bool mixed = at != endings.end() && at->second == mixed_endings;
    // A scene without an ending keeps the bare stem even when mixed: "pavilion" and "pavilion.wrl"
    // stay apart as they are.
    return mixed && !ending.empty() ? stem + "." + ending : stem;
}

}  // namespace

std::string scene_stem(const std::string& scene_path) {
    if (scene_path.empty()) return "demo";
    const std::string name = file_name(scene_path);
    // The first match wins, so the table's order counts: "a.wrl.gz" gives "a", where ".gz" tried
    // first would leave "a.wrl".
    for (const char* ending : scene_endings)
        if (ends_with(name, ending)) return name.substr(0, name.size() - std::strlen(ending));
    return name;
}

std::string scene_extension(const std::string& scene_path) {
    const std::string name = file_name(scene_path);
    // Must use the table in the same order as scene_stem, so that stem, dot and ending give the
    // file name back. The + 1 steps over the dot.
    for (const char* ending : scene_endings)
        if (ends_with(name, ending)) return ending + 1;
    return {};
}

std::string scene_path_stem(const std::string& scene_path) {
    if (scene_path.empty()) return "demo";
    const std::size_t slash = scene_path.find_last_of('/');
    const std::string directory = scene_path.substr(0, slash == std::string::npos ? 0 : slash);
    // The directories' names, without empty and "." ones, then the stem.
    std::string path;
    std::istringstream parts(directory);
    // "./a//b/c.wrl" has the parts ".", "a", "" and "b", and ends as "a_b_c".
    for (std::string part; std::getline(parts, part, '/');)
        if (!part.empty() && part != ".") path += part + "_";
    return path + scene_stem(scene_path);
}

output_names::output_names(const batch_request& batch) : batch_(batch) {
    for (const std::string& scene : batch.scenes) {
        // Both maps are needed: x/a.wrl and y/a.x3d share the stem "a", but their path stems "x_a"
        // and "y_a" are apart.
        const std::string ending = scene_extension(scene);
        note_ending(name_endings_, scene_stem(scene), ending);
        note_ending(path_endings_, scene_path_stem(scene), ending);
    }
}

std::string output_names::output_for(const std::string& scene_path,
                                     const std::string& view) const {
    const std::string ending = scene_extension(scene_path);
    const std::string stem = kept_apart(name_endings_, scene_stem(scene_path), ending);
    // An output directory wins over the pattern, which is then not looked at.
    if (!batch_.out_dir.empty()) {
        std::string dir = batch_.out_dir;
        if (dir.back() != '/') dir += '/';
        // One view alone keeps the plain name.
        const bool named = !view.empty() && batch_.views.size() > 1;
        // With out_dir "out" and several views, a.wrl seen from "top" becomes "out/a-top" and the
        // format's extension.
        return dir + stem + (named ? "-" + view : "") + "." + extension_of(batch_.format);
    }
    // A path without placeholders, such as "-", comes back unchanged.
    const std::string& pattern = batch_.settings.output_path;
    // With the ending in the pattern, the names are apart already.
    const bool own_ending = pattern.find(ext_placeholder) != std::string::npos;
    std::string path = replace_all(pattern, name_placeholder,
                                   own_ending ? scene_stem(scene_path) : stem);
    path = replace_all(path, path_placeholder,
                       own_ending ? scene_path_stem(scene_path)
                                  : kept_apart(path_endings_, scene_path_stem(scene_path), ending));
    path = replace_all(path, ext_placeholder, ending);
    return replace_all(path, view_placeholder, view);
}

std::string output_for(const batch_request& batch, const std::string& scene_path,
                       const std::string& view) {
    // Builds both maps for the whole batch on each call; to name many images, keep one
    // output_names instead.
    return output_names(batch).output_for(scene_path, view);
}

std::string reference_for(const batch_request& batch, const std::string& output_path) {
    const std::string& reference = batch.settings.compare_path;
    // "refs/" with "out/a.png" gives "refs/a.png"; a reference without the final "/" serves
    // whatever the image is called.
    if (reference.empty() || reference.back() != '/') return reference;
    return reference + file_name(output_path);
}

std::string make_directories(const std::string& directory) {
    // Starts at 1 so that a leading "/" does not count as an empty first part. "a/b/c" makes "a",
    // "a/b", then "a/b/c" in the last pass, where `at` is npos.
    for (std::size_t at = directory.find('/', 1);; at = directory.find('/', at + 1)) {
        const std::string part = directory.substr(0, at);
        if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return "cannot make directory " + part + ": " + std::strerror(errno);
        if (at == std::string::npos) return {};
    }
}

std::string make_directories_for(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    // Standard output, a bare file name and a file right under "/" need no directory made.
    if (path == "-" || slash == std::string::npos || slash == 0) return {};
    return make_directories(path.substr(0, slash));
}

std::string output_problem(const std::string& path) {
    if (path == "-") return {};
    struct stat info {};
    // A file that exists must be writable itself; one still to be created needs a writable
    // directory, which is checked below.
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

}  // namespace zendra::headless
