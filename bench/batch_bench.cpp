// Batch measures: a batch of 100 small part models rendered through one
// reused context, against the same scenes each given a context of its own
// (what a loop over single runs pays, less the process start); and the
// same batch in four worker processes, which says what --jobs buys on
// this machine.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "headless/batch.h"
#include "measures.h"
#include "support.h"

namespace zendra::bench {

namespace {

constexpr int part_count = 100;
constexpr unsigned int thumbnail_width = 320;
constexpr unsigned int thumbnail_height = 240;

// Part models as libraries ship them: +z up, no Viewpoint, a body and a
// row of pins, a little different each.
std::string part_text(int n) {
    std::ostringstream out;
    out << "#VRML V2.0 utf8\n"
        << "Transform { translation 0 0 0.5 children Shape { appearance Appearance { material "
           "Material { diffuseColor 0.2 0.2 0.2 } } geometry Box { size "
        << 2 + n % 5 << " 2 1 } } }\n";
    for (int pin = 0; pin < 4 + n % 8; ++pin)
        out << "Transform { translation " << pin * 0.5 - 1 << " -1.2 0.2 children Shape { "
            << "appearance Appearance { material Material { diffuseColor 0.8 0.8 0.7 } } "
            << "geometry Cylinder { radius 0.1 height 0.6 } } }\n";
    return out.str();
}

const std::string& batch_dir() {
    static const std::string dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string d = std::string(tmp && *tmp ? tmp : "/tmp") + "/zendra-bench-batch-" +
                        std::to_string(getpid());
        std::filesystem::create_directories(d + "/out");
        for (int n = 0; n < part_count; ++n)
            std::ofstream(d + "/part" + std::to_string(n) + ".wrl") << part_text(n);
        return d;
    }();
    return dir;
}

headless::batch_request part_batch(unsigned int jobs) {
    headless::batch_request b;
    for (int n = 0; n < part_count; ++n)
        b.scenes.push_back(batch_dir() + "/part" + std::to_string(n) + ".wrl");
    b.out_dir = batch_dir() + "/out";
    b.settings.width = thumbnail_width;
    b.settings.height = thumbnail_height;
    b.settings.view.preset = headless::view_preset::iso;
    b.settings.view.z_up = true;
    b.jobs = jobs;
    return b;
}

void run_parts(benchmark::State& state, unsigned int jobs) {
    const headless::batch_request b = part_batch(jobs);
    std::ostringstream out, err;
    for (auto _ : state) {
        if (headless::run_batch(b, out, err, "bench") != headless::render_ok) {
            state.SkipWithError(err.str().c_str());
            return;
        }
        out.str("");
    }
}

void one_context(benchmark::State& state) { run_parts(state, 1); }
void four_jobs(benchmark::State& state) { run_parts(state, 4); }

void context_each(benchmark::State& state) {
    const headless::batch_request b = part_batch(1);
    std::ostringstream out, err;
    for (auto _ : state) {
        for (const std::string& scene : b.scenes) {
            headless::render_request r = b.settings;
            r.scene_path = scene;
            r.output_path = headless::output_for(b, scene);
            if (headless::run_render(r, out, err, "bench") != headless::render_ok) {
                state.SkipWithError(err.str().c_str());
                return;
            }
        }
        out.str("");
    }
}

void remove_batch_dir(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
    std::filesystem::remove_all(batch_dir());
}

}  // namespace

void register_batch_measures() {
    // The workers first, while this process has made no context yet.
    benchmark::RegisterBenchmark("batch/100_parts/four_jobs", four_jobs)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("batch/100_parts/one_context", one_context)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("batch/100_parts/context_each", context_each)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    // Reusing the context must save at least a fifth of the batch's time.
    measures().push_back({"batch/100_parts/one_context_over_context_each",
                          "batch/100_parts/one_context", "batch/100_parts/context_each", "ms",
                          0.8});
    measures().push_back({"batch/100_parts/four_jobs_over_one", "batch/100_parts/four_jobs",
                          "batch/100_parts/one_context", "ms", 0.0, measure::informative});
    benchmark::RegisterBenchmark("batch/remove_files", remove_batch_dir)->Iterations(1);
}

}  // namespace zendra::bench
