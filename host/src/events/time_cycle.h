// The arithmetic of a TimeSensor's clock, apart from its events: the
// fraction within a cycle, the cycle a time falls in, and when a run ends.
// Times are seconds on the world's clock.
#pragma once

namespace zendra::events {

struct timer_fields {
    double cycle_interval = 1.0;  // > 0 and finite, or the timer never runs
    double start = 0.0;
    double stop = 0.0;            // ignored unless after start
    bool loop = false;
};

bool usable_interval(double cycle_interval);

// fraction_changed at `t` for a run that began at `start`: 0 at the start,
// then in (0, 1], with 1 at the end of every cycle.
float cycle_fraction(double start, double cycle_interval, double t);

// The beginning of the cycle that `t` falls in (a cycle's end belongs to
// the cycle it ends, so that its last fraction is 1).
double cycle_begin(double start, double cycle_interval, double t);

// When a run whose current cycle began at `cycle_start` stops: at stopTime
// when that is after startTime, at the end of the current cycle when loop
// is FALSE, whichever is first; +infinity when neither.
double run_end(const timer_fields& f, double cycle_start);

}  // namespace zendra::events
