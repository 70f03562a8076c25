// The measures the summary prints: each pairs the library's benchmark with
// its baseline's (both run in the same process on the same context).
#pragma once

#include <string>
#include <vector>

namespace benchmark {
class State;
}

namespace zendra::bench {

struct measure {
    std::string name;
    std::string ours;      // benchmark name
    std::string baseline;  // benchmark name
    std::string unit;      // of the figures printed
    double target = 1.0;
    // ratio = ours / baseline always; what the target bounds differs.
    enum kind_of_target {
        ratio_at_most,  // times; met when ratio <= target
        rate_at_least,  // rates (counter "rate"); met when ours >= target
        time_at_most,   // times; met when ours <= target, in `unit`
        informative,    // times; no target: explains another measure
    };
    kind_of_target kind = ratio_at_most;
    double ours_per = 1.0;      // the figures are divided by these (per shape)
    double baseline_per = 1.0;
};

std::vector<measure>& measures();

// One paired benchmark (its function runs `paired`) in a table of them:
// registered with `pairs` iterations in milliseconds, and measured as
// ours / baseline against `target` (0: informative, no target).
struct paired_case {
    const char* name;
    void (*measure)(benchmark::State&);
    int pairs;
    double target;
};
void register_paired(const paired_case& c);

void register_batch_measures();
void register_frame_measures();
void register_compile_measures();
void register_load_measures();
void register_part_measures();
void register_run_measures();
void register_fidelity_measures();
void register_round_measures();
void register_text_measures();
void register_x3d_measures();
void register_vrml1_measures();
void register_event_measures();
void register_script_measures();

}  // namespace zendra::bench
