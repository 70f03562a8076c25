// The names a batch's images go by: each scene's, from its file name or
// path, seen from each of its views, in --out-dir or through a pattern.
#pragma once

#include <map>
#include <string>

namespace zendra::headless {

struct batch_request;

// The placeholders an output pattern names each scene's image by: its
// name, or its whole path (for scenes of one name in several directories),
// and its file's ending (for scenes of one name in several formats).
constexpr const char* name_placeholder = "{name}";
constexpr const char* path_placeholder = "{path}";
constexpr const char* ext_placeholder = "{ext}";
// And by the view, when each scene is seen from several.
constexpr const char* view_placeholder = "{view}";

// The name a scene's image goes by: its file name without the directory
// and without .wrl, .wrl.gz, .x3d, .x3dv or .gz; "demo" for the demo scene.
std::string scene_stem(const std::string& scene_path);

// The ending scene_stem takes off, without its dot ("wrl", "x3d.gz"); ""
// for none and for the demo scene.
std::string scene_extension(const std::string& scene_path);

// The scene's path without its ending, as one file name: without a
// leading "./" or "/", each "/" made "_"; "demo" for the demo scene.
std::string scene_path_stem(const std::string& scene_path);

// Where each scene's images go in one batch. A scene whose name (or path,
// for {path}) another scene of the batch shares with another ending keeps
// its ending in it, so that pavilion.wrl and pavilion.x3d give
// pavilion.wrl.png and pavilion.x3d.png rather than one image.
class output_names {
public:
    explicit output_names(const batch_request& batch);

    // Where the image of `scene_path` is written, seen from `view` (the
    // name of one of batch.views, or of the one view asked for; empty for
    // none).
    std::string output_for(const std::string& scene_path, const std::string& view = {}) const;

private:
    const batch_request& batch_;
    // For each name and path stem, the one ending its scenes have, or ""
    // once two scenes differ in it.
    std::map<std::string, std::string> name_endings_, path_endings_;
};

// The same for one scene of the batch.
std::string output_for(const batch_request& batch, const std::string& scene_path,
                       const std::string& view = std::string());

// The reference an image is compared with: batch.settings.compare_path,
// or when that names a directory (ends in "/"), the file in it of the
// image's own name; empty for no comparison.
std::string reference_for(const batch_request& batch, const std::string& output_path);

// Makes the directories an output path is in (as mkdir -p); the reason
// when one cannot be made, else empty.
std::string make_directories_for(const std::string& path);
std::string make_directories(const std::string& directory);

// Why the output cannot be written, before anything is rendered; empty
// when it can be tried.
std::string output_problem(const std::string& path);

}  // namespace zendra::headless
