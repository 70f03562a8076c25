#include "headless/batch.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "headless/offscreen_context.h"
#include "headless/offscreen_viewer.h"

namespace zendra::headless {

namespace {

using clock = std::chrono::steady_clock;

// Endings taken off a scene's file name, longest first.
const char* const scene_endings[] = {".wrl.gz", ".x3dv.gz", ".x3d.gz", ".wrl",
                                     ".x3dv",   ".x3d",     ".gz",     ".vrml"};

bool ends_with(const std::string& s, const std::string& end) {
    return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

struct tally {
    std::size_t done = 0;
    std::size_t failed = 0;
};

// One scene from each of the batch's views (or its one view), loaded once;
// false when the scene or any of its images failed.
bool render_views(const batch_request& batch, const std::string& scene_path,
                  offscreen_viewer& viewer, std::ostream& out, std::ostream& err,
                  const std::string& program) {
    std::vector<std::optional<view_preset>> views(batch.views.begin(), batch.views.end());
    if (views.size() < 2) views.assign(1, batch.settings.view.preset);
    render_request request = batch.settings;
    request.scene_path = scene_path;
    request.format = batch.format;
    std::vector<std::string> outputs;
    for (const auto& view : views) {
        outputs.push_back(output_for(batch, scene_path, view ? view_preset_name(*view) : ""));
        const std::string problem = output_problem(outputs.back());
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
        if (views[v]) request.view.preset = views[v];
        request.output_path = outputs[v];
        request.compare_path = reference_for(batch, outputs[v]);
        all =
            render_scene(scene, request, viewer, out, err, program, load_time) == render_ok && all;
    }
    return all;
}

// The images of scenes first, first + step, ... through one context.
tally render_share(const batch_request& batch, std::size_t first, std::size_t step,
                   std::ostream& out, std::ostream& err, const std::string& program) {
    std::vector<std::string> scenes = batch.scenes;
    if (scenes.empty()) scenes.push_back(std::string());  // the demo scene
    tally t;
    std::unique_ptr<offscreen_viewer> viewer;
    std::string no_context;
    try {
        viewer = std::make_unique<offscreen_viewer>(batch.settings.width, batch.settings.height,
                                                    batch.settings.antialiasing);
        if (first == 0) report_samples(*viewer, batch.settings.antialiasing, err, program);
    } catch (const std::exception& e) {
        no_context = e.what();
    }
    for (std::size_t i = first; i < scenes.size(); i += step) {
        ++t.done;
        if (!viewer) {
            err << program << ": cannot render " << scenes[i] << ": " << no_context << '\n';
            ++t.failed;
            continue;
        }
        if (!render_views(batch, scenes[i], *viewer, out, err, program)) ++t.failed;
        out.flush();
        err.flush();
    }
    return t;
}

// The tally of a worker, read back from its pipe; all failed when it
// died before saying.
tally read_tally(int fd, std::size_t share) {
    char text[64] = "";
    std::size_t got = 0;
    for (ssize_t n;
         got + 1 < sizeof text && (n = read(fd, text + got, sizeof text - 1 - got)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        got += static_cast<std::size_t>(n);
    }
    tally t{share, share};
    unsigned long done = 0, failed = 0;
    if (std::sscanf(text, "%lu %lu", &done, &failed) == 2 && done == share) {
        t.done = done;
        t.failed = failed;
    }
    return t;
}

// Worker processes, each with its own context, each taking every
// jobs-th scene. They are made before any context exists here.
tally render_in_workers(const batch_request& batch, unsigned int jobs, std::ostream& out,
                        std::ostream& err, const std::string& program) {
    out.flush();
    err.flush();
    std::fflush(nullptr);
    struct worker {
        pid_t pid;  // -1: none could be started
        int fd;
        unsigned int index;
        std::size_t share;
    };
    std::vector<worker> workers;
    tally total;
    for (unsigned int w = 0; w < jobs; ++w) {
        const std::size_t share = (batch.scenes.size() - w + jobs - 1) / jobs;
        int fds[2];
        const pid_t pid = pipe(fds) == 0 ? fork() : -1;
        if (pid == 0) {
            close(fds[0]);
            const tally t = render_share(batch, w, jobs, out, err, program);
            out.flush();
            err.flush();
            const std::string said = std::to_string(t.done) + " " + std::to_string(t.failed) + "\n";
            const bool told = write(fds[1], said.data(), said.size()) == ssize_t(said.size());
            _exit(told ? 0 : 1);
        }
        if (pid < 0) {
            // No worker for this share: it is rendered here, after the others.
            err << program << ": cannot start a worker: " << std::strerror(errno) << '\n';
            workers.push_back({-1, -1, w, share});
            continue;
        }
        close(fds[1]);
        workers.push_back({pid, fds[0], w, share});
    }
    for (const worker& w : workers) {
        if (w.pid < 0) continue;
        const tally t = read_tally(w.fd, w.share);
        close(w.fd);
        int status = 0;
        while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
        total.done += t.done;
        total.failed += t.failed;
    }
    for (const worker& w : workers) {
        if (w.pid >= 0) continue;
        const tally t = render_share(batch, w.index, jobs, out, err, program);
        total.done += t.done;
        total.failed += t.failed;
    }
    return total;
}

}  // namespace

std::string scene_stem(const std::string& scene_path) {
    if (scene_path.empty()) return "demo";
    const std::size_t slash = scene_path.find_last_of('/');
    std::string name = slash == std::string::npos ? scene_path : scene_path.substr(slash + 1);
    for (const char* ending : scene_endings)
        if (ends_with(name, ending)) return name.substr(0, name.size() - std::strlen(ending));
    return name;
}

std::string scene_path_stem(const std::string& scene_path) {
    if (scene_path.empty()) return "demo";
    const std::size_t slash = scene_path.find_last_of('/');
    const std::string directory = scene_path.substr(0, slash == std::string::npos ? 0 : slash);
    // The directories' names, without empty and "." ones, then the stem.
    std::string path;
    std::istringstream parts(directory);
    for (std::string part; std::getline(parts, part, '/');)
        if (!part.empty() && part != ".") path += part + "_";
    return path + scene_stem(scene_path);
}

std::string output_for(const batch_request& batch, const std::string& scene_path,
                       const std::string& view) {
    const std::string stem = scene_stem(scene_path);
    if (!batch.out_dir.empty()) {
        std::string dir = batch.out_dir;
        if (dir.back() != '/') dir += '/';
        // One view alone keeps the plain name.
        const bool named = !view.empty() && batch.views.size() > 1;
        return dir + stem + (named ? "-" + view : "") + "." + extension_of(batch.format);
    }
    std::string path = replace_all(batch.settings.output_path, name_placeholder, stem);
    path = replace_all(path, path_placeholder, scene_path_stem(scene_path));
    return replace_all(path, view_placeholder, view);
}

std::string reference_for(const batch_request& batch, const std::string& output_path) {
    const std::string& reference = batch.settings.compare_path;
    if (reference.empty() || reference.back() != '/') return reference;
    const std::size_t slash = output_path.find_last_of('/');
    return reference + (slash == std::string::npos ? output_path : output_path.substr(slash + 1));
}

std::string output_problem(const std::string& path) {
    if (path == "-") return {};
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

render_status run_batch(const batch_request& batch, std::ostream& out, std::ostream& err,
                        const std::string& program) {
    if (!batch.out_dir.empty() && mkdir(batch.out_dir.c_str(), 0777) != 0 && errno != EEXIST) {
        err << program << ": cannot make output directory " << batch.out_dir << ": "
            << std::strerror(errno) << '\n';
        return render_failed;
    }
    const std::size_t count = batch.scenes.empty() ? 1 : batch.scenes.size();
    const unsigned int jobs =
        static_cast<unsigned int>(std::min<std::size_t>(std::max(batch.jobs, 1u), count));
    // Workers are forked only while no context was ever made here: the
    // driver's threads do not survive a fork, and a child would hang.
    const bool fork_safe = !offscreen_context::driver_started();
    const tally t = jobs > 1 && fork_safe ? render_in_workers(batch, jobs, out, err, program)
                                          : render_share(batch, 0, 1, out, err, program);
    if (t.failed == 0) return render_ok;
    if (count > 1) err << program << ": " << t.failed << " of " << count << " scenes failed\n";
    return render_failed;
}

}  // namespace zendra::headless
