/*
 * Splits the time since a start into cycles, counting a whole quotient as the end of the earlier
 * cycle in both fraction and beginning.
 */
#include "events/time_cycle.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zendra::events {

bool usable_interval(double cycle_interval) {
    return std::isfinite(cycle_interval) && cycle_interval > 0.0;
}

float cycle_fraction(double start, double cycle_interval, double t) {
    if (!(t > start) || !usable_interval(cycle_interval)) return 0.0f;
    const double cycles = (t - start) / cycle_interval;
    // A tiny interval can overflow the quotient, and infinity minus its floor would be NaN.
    if (!std::isfinite(cycles)) return 0.0f;
    const double f = cycles - std::floor(cycles);
    if (f == 0.0) return 1.0f;
    return static_cast<float>(f);
}

double cycle_begin(double start, double cycle_interval, double t) {
    if (!(t > start) || !usable_interval(cycle_interval)) return start;
    const double cycles = (t - start) / cycle_interval;
    if (!std::isfinite(cycles)) return start;
    double whole = std::floor(cycles);
    // With start 10 and interval 5, t = 20 gives 2 cycles, so the beginning is 15.
    if (whole == cycles) whole -= 1.0;  // t is the end of cycle `whole`
    return start + whole * cycle_interval;
}

double run_end(const timer_fields& f, double cycle_start) {
    double end = std::numeric_limits<double>::infinity();
    // A NaN stop fails this comparison and sets no end.
    if (f.stop > f.start) end = f.stop;
    if (!f.loop) end = std::min(end, cycle_start + f.cycle_interval);
    return end;
}

}  // namespace zendra::events
