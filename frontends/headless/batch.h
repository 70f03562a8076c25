// Many scenes in one run: worker processes that take the next scene from
// one queue, each through one OpenGL context of its own, failures, deaths
// and time-outs reported by name without stopping the rest.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "headless/output_names.h"
#include "headless/render_job.h"

namespace zendra::headless {

enum class progress_mode {
    automatic,  // on standard error when it is a terminal and there are several scenes
    always,
    never,
};

struct batch_request {
    std::vector<std::string> scenes;  // empty: the demo scene alone
    std::string out_dir;              // each image as DIR/NAME.EXT; else settings.output_path
    image_format format = image_format::png;  // of the images in out_dir
    render_request settings;                  // output_path: a path, "-", or a pattern with
                                              // {name}, {path}, {ext} or {view}
    unsigned int jobs = 1;                    // worker processes
    // Several named views: each scene is loaded once and drawn from each,
    // its images told apart by {view} (in out_dir, NAME-VIEW.EXT). With
    // none or one, settings.view alone decides (and names {view}).
    std::vector<view_preset> views;
    double timeout = 0.0;  // seconds one scene may take, all its images; 0: no limit
    progress_mode progress = progress_mode::automatic;
    bool quiet = false;  // errors only: no "wrote" lines, progress or summary of a clean run
};

// What became of a batch's scenes.
struct batch_tally {
    std::size_t total = 0;
    std::size_t rendered = 0;
    std::size_t failed = 0;     // the scene, an image or its worker failed
    std::size_t timed_out = 0;
    std::size_t finished() const { return rendered + failed + timed_out; }
};

// "12 of 3000 files, 40.1 a second, 1:14 left"; the rate and the time left
// once anything has finished.
std::string progress_text(const batch_tally& tally, double elapsed_seconds);

// "5 files: 3 rendered, 1 failed, 1 timed out", and when the batch was
// stopped by a signal, how many were not rendered.
std::string closing_line(const batch_tally& tally, int stop_signal = 0);

// Renders every scene; one "wrote ..." line each image on `out`, every
// failure on `err` naming its scene, and for several scenes a closing line
// there. render_ok when all succeeded, render_failed otherwise (also when
// SIGINT or SIGTERM stopped it: the workers are stopped with it). The
// scenes are rendered in worker processes, so that a crash or a hang costs
// its own scene alone; but only while this process has made no context yet
// (a driver's threads do not survive a fork): after that, or when no
// process can be made, the batch runs here, through one context, with the
// same images (and without a time limit).
render_status run_batch(const batch_request& batch, std::ostream& out, std::ostream& err,
                        const std::string& program = "zendra-render");

}  // namespace zendra::headless
