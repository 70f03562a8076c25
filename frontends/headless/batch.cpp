/*
 * Renders a batch of scenes, in forked worker processes when that is possible and otherwise one
 * after another in this process, and reports how each one went. run_batch gives the pool callbacks
 * that render a scene through scene_renderer, pass its text on through progress_display and count
 * its outcome in a batch_tally. The in-process loop uses the same renderer and the same counting,
 * so the closing line and the returned status are worked out the same way on both paths. The
 * OpenGL context has to come after any fork, which is why it is made with the first scene rendered
 * and not with the renderer.
 */
#include "headless/batch.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "headless/offscreen_context.h"
#include "headless/offscreen_viewer.h"
#include "headless/worker_pool.h"

namespace zendra::headless {

namespace {

using clock = std::chrono::steady_clock;

// How often the progress line is drawn again, on a terminal and off one
// (where each is a line of its own).
constexpr double redraw_interval_seconds = 0.1;
constexpr double progress_interval_seconds = 1.0;

// Signals that end a worker, after which no hidden half-written image
// should be left behind.
const int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGXFSZ, SIGTERM, SIGINT};

void remove_image_and_die(int signal_number) {
    const char* partial = image_being_written();
    // The name is empty when no image is being written, and then there is nothing to unlink.
    if (partial[0] != '\0') unlink(partial);
    // With the default action back in place, the signal raised again ends the process, so its wait
    // status still names the signal that killed it.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void remove_partial_images_on_death() {
    for (int s : fatal_signals) signal(s, remove_image_and_die);
}

// One scene from each of the batch's views (or its one view), loaded once;
// false when the scene or any of its images failed.
bool render_views(const batch_request& batch, const output_names& names,
                  const std::string& scene_path, offscreen_viewer& viewer, std::ostream& out,
                  std::ostream& err, const std::string& program) {
    std::vector<std::optional<view_preset>> views(batch.views.begin(), batch.views.end());
    if (views.size() < 2) views.assign(1, batch.settings.view.preset);
    render_request request = batch.settings;
    request.scene_path = scene_path;
    request.format = batch.format;
    std::vector<std::string> outputs;
    // Every view's output path is settled before the scene is loaded, so a directory that cannot
    // be made costs no loading time. A name is pushed even when no image is written, because the
    // loop below looks up outputs by view index.
    for (const auto& view : views) {
        outputs.push_back(names.output_for(scene_path, view ? view_preset_name(*view) : ""));
        if (!request.write_image) continue;
        std::string problem = make_directories_for(outputs.back());
        if (problem.empty()) problem = output_problem(outputs.back());
        if (!problem.empty()) {
            err << program << ": " << problem << '\n';
            return false;
        }
    }
    const clock::time_point load_start = clock::now();
    std::shared_ptr<zendra::scene> scene = load_scene(request, err, program);
    const double load_time = std::chrono::duration<double>(clock::now() - load_start).count();
    if (!scene) return false;
    bool all = true;
    for (std::size_t v = 0; v < views.size(); ++v) {
        // A view without a preset occurs only as the single entry taken from the settings, whose
        // preset the request already holds.
        if (views[v]) request.view.preset = views[v];
        request.output_path = outputs[v];
        request.compare_path = reference_for(batch, outputs[v]);
        // render_scene stands to the left of && so that the remaining views are still drawn after
        // one has failed; the other way round, the first failure would skip them.
        all =
            render_scene(scene, request, viewer, out, err, program, load_time) == render_ok && all;
    }
    return all;
}

// Renders scenes one after another through one context, made with the
// first of them.
class scene_renderer {
public:
    // Keeps references to the batch and the program name, so both must outlive the renderer.
    scene_renderer(const batch_request& batch, const std::string& program)
        : batch_(batch), names_(batch), program_(program) {}

    bool render(const std::string& scene_path, std::ostream& out, std::ostream& err) {
        // The context is made on the first call, so a renderer built before a fork holds none and
        // each worker makes its own. A failure is remembered in no_context_: later scenes report
        // the same reason without trying again.
        if (!viewer_ && no_context_.empty()) {
            try {
                viewer_ = std::make_unique<offscreen_viewer>(
                    batch_.settings.width, batch_.settings.height, batch_.settings.antialiasing);
                report_samples(*viewer_, batch_.settings.antialiasing, err, program_);
            } catch (const std::exception& e) {
                no_context_ = e.what();
            }
        }
        if (!viewer_) {
            err << program_ << ": cannot render " << shown(scene_path) << ": " << no_context_
                << '\n';
            return false;
        }
        return render_views(batch_, names_, scene_path, *viewer_, out, err, program_);
    }

    static std::string shown(const std::string& scene_path) {
        return scene_path.empty() ? "the demo scene" : scene_path;
    }

private:
    const batch_request& batch_;
    output_names names_;
    const std::string& program_;
    std::unique_ptr<offscreen_viewer> viewer_;
    std::string no_context_;
};

// The progress line on standard error, kept below the messages.
class progress_display {
public:
    progress_display(const batch_request& batch, std::size_t total, std::ostream& out,
                     std::ostream& err)
        : out_(out), err_(err), start_(clock::now()) {
        // isatty only speaks for descriptor 2, so the stream must also be std::cerr itself; a
        // string stream passed as err never counts as a terminal.
        const bool terminal = &err == &std::cerr && isatty(STDERR_FILENO);
        shown_ = total > 1 && !batch.quiet &&
                 (batch.progress == progress_mode::always ||
                  (batch.progress == progress_mode::automatic && terminal));
        // Off a terminal, lines of their own, not redrawn in place.
        in_place_ = terminal;
    }

    // Messages go above the line: it is taken away, and drawn again after.
    void message(bool to_err, const std::string& text) {
        clear();
        (to_err ? err_ : out_) << text;
        (to_err ? err_ : out_).flush();
        // Off a terminal nothing was taken away, and drawing here would add a progress line after
        // every message.
        if (in_place_) draw();
    }

    void update(const batch_tally& tally) {
        // Stored before any early return, so that a line redrawn after a message shows the latest
        // counts even when this update is too soon to draw.
        tally_ = tally;
        if (!shown_) return;
        const double now = seconds();
        const bool last = tally.finished() == tally.total;
        const double interval = in_place_ ? redraw_interval_seconds : progress_interval_seconds;
        // The first update gets through because last_written_ starts negative, and the last one
        // because the final count must not be dropped. Between them, on a terminal, an update 0.04
        // s after the previous drawing is skipped and one 0.1 s after it is drawn.
        if (!last && last_written_ >= 0.0 && now - last_written_ < interval) return;
        last_written_ = now;
        clear();
        draw();
    }

    void finish() {
        clear();
    }

private:
    double seconds() const { return std::chrono::duration<double>(clock::now() - start_).count(); }

    void clear() {
        if (!drawn_) return;
        // Goes back to the first column and erases to the end of the line, which works because
        // draw leaves the cursor on the progress line, without a newline.
        err_ << "\r\033[K";
        err_.flush();
        drawn_ = false;
    }

    void draw() {
        // The total is 0 until the first update, so a message that comes earlier draws no "0 of 0
        // files".
        if (!shown_ || tally_.total == 0) return;
        err_ << progress_text(tally_, seconds()) << (in_place_ ? "" : "\n");
        err_.flush();
        // A line that ended in a newline is there to stay, so clear must not treat it as one it
        // can erase.
        drawn_ = in_place_;
    }

    std::ostream& out_;
    std::ostream& err_;
    const clock::time_point start_;
    bool shown_ = false;
    bool in_place_ = false;
    bool drawn_ = false;
    double last_written_ = -1.0;
    batch_tally tally_;
};

std::string minutes_and_seconds(double seconds) {
    // Rounded before it is split, so 59.6 s gives 60 and "1:00", never "0:60". Minutes are not
    // carried into hours: 3600 s is "60:00".
    const long whole = std::lround(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

// "1", "2.5": as few digits as the time needs.
std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string progress_text(const batch_tally& tally, double elapsed_seconds) {
    std::string text = std::to_string(tally.finished()) + " of " + plural(tally.total, "file", "files");
    // Without a finished file or any elapsed time the rate would be zero or undefined, and the
    // time left is a division by it.
    if (tally.finished() == 0 || elapsed_seconds <= 0.0) return text;
    const double rate = static_cast<double>(tally.finished()) / elapsed_seconds;
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.1f", rate);
    text += std::string(", ") + shown + " a second";
    // Assumes the rest goes at the average rate so far: 10 of 100 files after 4 s is 2.5 a second,
    // and the 90 left take 36 s, shown as "0:36 left".
    const double left = static_cast<double>(tally.total - tally.finished()) / rate;
    return text + ", " + minutes_and_seconds(left) + " left";
}

std::string closing_line(const batch_tally& tally, int stop_signal) {
    std::string line = plural(tally.total, "file", "files") + ": " + std::to_string(tally.rendered) +
                       " rendered, " + std::to_string(tally.failed) + " failed, " +
                       std::to_string(tally.timed_out) + " timed out";
    if (stop_signal != 0) {
        const char* name = strsignal(stop_signal);
        // Scenes that were stopped are in none of the three counts, so the difference gives them:
        // of 5 files with 2 rendered and 1 failed, 2 were not rendered.
        line += ", " + std::to_string(tally.total - tally.finished()) +
                " not rendered (stopped by " + (name ? name : "a signal") + ")";
    }
    return line;
}

render_status run_batch(const batch_request& batch, std::ostream& out, std::ostream& err,
                        const std::string& program) {
    if (!batch.out_dir.empty()) {
        const std::string problem = make_directories(batch.out_dir);
        if (!problem.empty()) {
            err << program << ": " << problem << '\n';
            return render_failed;
        }
    }
    std::vector<std::string> scenes = batch.scenes;
    if (scenes.empty()) scenes.push_back(std::string());  // the demo scene
    const bool several = scenes.size() > 1;

    batch_tally tally;
    tally.total = scenes.size();
    progress_display progress(batch, tally.total, out, err);
    const auto relay = [&](bool to_err, const std::string& text) {
        // Quiet drops only what was meant for standard output; errors still get through.
        if (!to_err && batch.quiet) return;
        progress.message(to_err, text);
    };
    const auto finished = [&](std::size_t item, item_outcome outcome, const std::string& why) {
        const std::string scene = scene_renderer::shown(scenes[item]);
        switch (outcome) {
            case item_outcome::done: ++tally.rendered; break;
            // Prints nothing here, unlike a death or a time-out, where the worker could not report
            // the end itself: a failed render has already written its reason to its error stream.
            case item_outcome::failed: ++tally.failed; break;
            case item_outcome::died:
                ++tally.failed;
                relay(true, program + ": " + scene + ": the worker rendering it died, " + why + "\n");
                break;
            case item_outcome::timed_out:
                ++tally.timed_out;
                relay(true, program + ": " + scene + ": timed out after " +
                                seconds_text(batch.timeout) + " s\n");
                break;
            // Left uncounted, so that closing_line can report it as not rendered and the batch
            // does not pass as complete.
            case item_outcome::stopped: break;
        }
        progress.update(tally);
    };

    scene_renderer here(batch, program);
    pool_work work;
    work.count = scenes.size();
    work.jobs = batch.jobs;
    work.timeout = batch.timeout;
    work.run = [&](std::size_t item, std::ostream& o, std::ostream& e) {
        return here.render(scenes[item], o, e);
    };
    work.worker_started = remove_partial_images_on_death;
    work.relay = relay;
    work.finished = finished;

    // Text still buffered at a fork would be copied into each child and could be written more than
    // once.
    out.flush();
    err.flush();
    // Workers are forked only while no context was ever made here: the
    // driver's threads do not survive a fork, and a child would hang.
    pool_result result;
    if (!offscreen_context::driver_started()) result = run_pool(work);
    // Reached when the pool was not tried or could not start. The scenes then go through the
    // renderer in this process, and each outcome is counted by the same callback.
    if (!result.started) {
        for (std::size_t i = 0; i < scenes.size(); ++i) {
            std::ostringstream quiet_out;
            const bool ok = here.render(scenes[i], batch.quiet ? quiet_out : out, err);
            out.flush();
            err.flush();
            finished(i, ok ? item_outcome::done : item_outcome::failed, "");
        }
    }
    // Takes the progress line off the terminal before the closing line is written in its place.
    progress.finish();
    // Compared with the total and not with the failures, so scenes left over after a stop also
    // make the batch fail.
    const bool all = tally.rendered == tally.total;
    // A single scene gets no closing line unless a signal stopped the run, and quiet holds the
    // line back only when everything was rendered.
    if ((several || result.stop_signal != 0) && (!batch.quiet || !all))
        err << program << ": " << closing_line(tally, result.stop_signal) << '\n';
    return all ? render_ok : render_failed;
}

}  // namespace zendra::headless
