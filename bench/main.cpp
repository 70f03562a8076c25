// Runs every measure and prints, after Google Benchmark's own runs, one
// line per measure and a summary of the targets.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <map>

#include "measures.h"

namespace zendra::bench {

// The list is built on the first call and handed out by reference: the register functions append
// to it, and main walks it in that order after the runs.
std::vector<measure>& measures() {
    static std::vector<measure> all;
    return all;
}

namespace {

struct result {
    double seconds = 0.0;  // real time per iteration
    double rate = 0.0;     // the "rate" counter, when set
    // Stays 0 when the run gave no "ratio" counter; main then divides the two times instead.
    double pair_ratio = 0.0;  // paired measures: the median ratio within pairs
};

// Google Benchmark's console output goes to stderr as the runs go; the
// figures are kept for the summary.
class collecting_reporter : public benchmark::ConsoleReporter {
public:
    // The table of runs goes to stderr, which keeps it apart from the measure lines and summary
    // that main prints to stdout.
    collecting_reporter() { SetOutputStream(&std::cerr); SetErrorStream(&std::cerr); }

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // A run that failed or was skipped with an error leaves no entry, so main reports its
            // measures as not run. The check also keeps the division below from dividing by zero.
            if (r.error_occurred || r.iterations == 0) continue;
            // Keyed by the registered name, without the iterations suffix that Google Benchmark
            // prints, because measures refer to runs by that name. A later run of the same name
            // overwrites the figures.
            result& out = results[r.run_name.function_name];
            out.seconds = r.real_accumulated_time / double(r.iterations);
            const auto rate = r.counters.find("rate");
            if (rate != r.counters.end()) out.rate = rate->second.value;
            const auto pair_ratio = r.counters.find("ratio");
            if (pair_ratio != r.counters.end()) out.pair_ratio = pair_ratio->second.value;
            // Paired measures report each side's time as a counter.
            const std::string prefix = "seconds:";
            // A counter "seconds:ours" on the run "replay/N=1000" is stored as
            // "replay/N=1000/ours", the form in which measures name a side.
            for (const auto& c : r.counters)
                if (c.first.rfind(prefix, 0) == 0)
                    results[r.run_name.function_name + "/" + c.first.substr(prefix.size())]
                        .seconds = c.second.value;
        }
    }

    std::map<std::string, result> results;
};

// "X" when the names are "X/ours" and "X/baseline", else empty.
std::string paired_function(const std::string& ours, const std::string& baseline) {
    const std::string o = "/ours", b = "/baseline";
    // Without this check the subtraction below could wrap around for a name shorter than the
    // suffix.
    if (ours.size() <= o.size() || baseline.size() <= b.size()) return {};
    const std::string x = ours.substr(0, ours.size() - o.size());
    // "limit/1M_triangles/ours" with "limit/lists/baseline" gives empty, since the two sides come
    // from different benchmarks.
    if (ours.compare(x.size(), o.size(), o) != 0 || baseline != x + b) return {};
    return x;
}

// Only the start of the unit is matched, so "ms/shape" scales like "ms": 0.002 s becomes 2. Other
// units leave the figure in seconds.
double in_unit(double seconds, const std::string& unit) {
    if (unit.rfind("ms", 0) == 0) return seconds * 1e3;
    if (unit.rfind("us", 0) == 0) return seconds * 1e6;
    return seconds;
}

}  // namespace

}  // namespace zendra::bench

int main(int argc, char** argv) {
    using namespace zendra::bench;
    // First: its worker processes are forked only before any context exists.
    register_batch_measures();
    // Benchmarks run in the order registered, so the last frame benchmark empties the scene store
    // before the ones registered below run.
    register_frame_measures();
    register_part_measures();
    register_run_measures();
    register_compile_measures();
    register_load_measures();
    register_fidelity_measures();
    register_round_measures();
    register_text_measures();
    register_x3d_measures();
    register_vrml1_measures();
    register_event_measures();
    register_script_measures();

    // Takes Google Benchmark's own flags out of argv. Measures whose runs a filter leaves out are
    // printed as not run.
    benchmark::Initialize(&argc, argv);
    collecting_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    struct verdict {
        std::string name;
        std::string target;
        bool met;
        bool measured;
    };
    std::vector<verdict> verdicts;
    for (const measure& m : measures()) {
        const auto o = reporter.results.find(m.ours);
        const auto b = reporter.results.find(m.baseline);
        char target[64];
        const char* format = m.kind == measure::informative ? "none (explains)"
                             : m.kind == measure::rate_at_least ? "ours>=%g %s"
                             : m.kind == measure::time_at_most ? "ours<=%g %s"
                                                               : "ratio<=%g";
        // Each format uses the arguments from the left and ignores the rest: the ratio form prints
        // no unit, the informative one neither value.
        std::snprintf(target, sizeof target, format, m.target, m.unit.c_str());
        if (o == reporter.results.end() || b == reporter.results.end()) {
            std::printf("%s ratio=n/a (not run)\n", m.name.c_str());
            if (m.kind != measure::informative) verdicts.push_back({m.name, target, false, false});
            continue;
        }
        double ours, base;
        if (m.kind == measure::rate_at_least) {
            ours = o->second.rate;
            base = b->second.rate;
        } else {
            // Dividing by the counts makes sizes comparable: 50 ms for 100000 shapes against 0.4
            // ms for 1000 is 0.0005 over 0.0004, a ratio of 1.25.
            ours = in_unit(o->second.seconds, m.unit) / m.ours_per;
            base = in_unit(b->second.seconds, m.unit) / m.baseline_per;
        }
        // Both sides of one paired benchmark: the ratio within its pairs.
        const std::string pair = paired_function(m.ours, m.baseline);
        const auto paired_run = reporter.results.find(pair);
        const double ratio = paired_run != reporter.results.end() && paired_run->second.pair_ratio > 0.0
                                 ? paired_run->second.pair_ratio
                             : base > 0.0 ? ours / base
                                          : 0.0;
        std::printf("%s ratio=%.3f ours=%.6g baseline=%.6g unit=%s\n", m.name.c_str(), ratio, ours,
                    base, m.unit.c_str());
        if (m.kind == measure::informative) continue;
        const bool met = m.kind == measure::rate_at_least ? ours >= m.target
                         : m.kind == measure::time_at_most ? ours <= m.target
                                                           : ratio <= m.target;
        verdicts.push_back({m.name, target, met, true});
    }
    std::printf("\nsummary\n");
    int missed = 0;
    for (const verdict& v : verdicts) {
        std::printf("  %-34s target %-22s %s\n", v.name.c_str(), v.target.c_str(),
                    !v.measured ? "not measured" : v.met ? "met" : "missed");
        // A measure that did not run has met set to false, so it counts against the total as well.
        if (!v.met) ++missed;
    }
    std::printf("%d of %zu targets met\n", int(verdicts.size()) - missed, verdicts.size());
    benchmark::Shutdown();
    return 0;
}
