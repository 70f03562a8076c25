// Many scenes in one run: one OpenGL context for all of them (or one per
// worker process with --jobs), failures reported and counted without
// stopping the rest.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "headless/render_job.h"

namespace zendra::headless {

// The placeholders an output pattern names each scene's image by: its
// name, or its whole path (for scenes of one name in several directories).
constexpr const char* name_placeholder = "{name}";
constexpr const char* path_placeholder = "{path}";
// And by the view, when each scene is seen from several.
constexpr const char* view_placeholder = "{view}";

struct batch_request {
    std::vector<std::string> scenes;  // empty: the demo scene alone
    std::string out_dir;              // each image as DIR/NAME.EXT; else settings.output_path
    image_format format = image_format::png;  // of the images in out_dir
    render_request settings;                  // output_path: a path, "-", or a pattern with {name}
                                              // or {path}
    unsigned int jobs = 1;                    // worker processes
    // Several named views: each scene is loaded once and drawn from each,
    // its images told apart by {view} (in out_dir, NAME-VIEW.EXT). With
    // none or one, settings.view alone decides (and names {view}).
    std::vector<view_preset> views;
};

// The name a scene's image goes by: its file name without the directory
// and without .wrl, .wrl.gz, .x3d, .x3dv or .gz; "demo" for the demo scene.
std::string scene_stem(const std::string& scene_path);

// The scene's path without its ending, as one file name: without a
// leading "./" or "/", each "/" made "_"; "demo" for the demo scene.
std::string scene_path_stem(const std::string& scene_path);

// Where the image of `scene_path` is written, seen from `view` (the name
// of one of batch.views, or of the one view asked for; empty for none).
std::string output_for(const batch_request& batch, const std::string& scene_path,
                       const std::string& view = std::string());

// The reference an image is compared with: batch.settings.compare_path,
// or when that names a directory (ends in "/"), the file in it of the
// image's own name; empty for no comparison.
std::string reference_for(const batch_request& batch, const std::string& output_path);

// Why the output cannot be written, before anything is rendered; empty
// when it can be tried.
std::string output_problem(const std::string& path);

// Renders every scene; one "wrote ..." line each on `out`, every failure
// on `err`, and when any failed a closing "N of M scenes failed" there.
// render_ok when all succeeded, render_failed otherwise. More than one job
// forks worker processes, but only while this process has made no
// context yet (a driver's threads do not survive a fork); after that the
// batch runs here, through one context, with the same images.
render_status run_batch(const batch_request& batch, std::ostream& out, std::ostream& err,
                        const std::string& program = "zendra-render");

}  // namespace zendra::headless
