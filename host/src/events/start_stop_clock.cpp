#include "events/start_stop_clock.h"

#include <cmath>

namespace zendra::events {

start_stop_clock::start_stop_clock(const node& n)
    : start_time_(n.type().field_index("startTime")),
      stop_time_(n.type().field_index("stopTime")),
      loop_(n.type().field_index("loop")) {}

void start_stop_clock::open_clock(event_model& model, node& self, double now) {
    last_tick_ = now;
    // A one-shot clock whose start is not after the world's is inactive
    // when the world is read (the VRML97 defaults are chosen so), even
    // where the world's clock starts at 0, at the default startTime: it
    // waits for a new startTime, or for loop.
    const bool loop = std::get<bool>(self.value(loop_));
    dormant_ = !loop && !(std::get<double>(self.value(start_time_)) > now);
    model.request_ticks(self);
}

bool start_stop_clock::hold_start_stop(int field, const field_data& value) {
    const double* t = std::get_if<double>(&value);
    if (!t) return false;
    if (field == start_time_) {
        pending_start_ = *t;
        return true;
    }
    if (field == stop_time_) {
        pending_stop_ = *t;
        return true;
    }
    return false;
}

double start_stop_clock::previous_tick(double now) {
    const double since = last_tick_;
    last_tick_ = now;
    return since;
}

bool start_stop_clock::asleep(bool loop) {
    if (dormant_ && !loop) return true;
    dormant_ = false;
    return false;
}

void start_stop_clock::cascade_done(event_model& model, node& self, double now) {
    if (pending_stop_) apply_stop(model, self, *pending_stop_, now);
    if (pending_start_) apply_start(model, self, *pending_start_);
    pending_stop_.reset();
    pending_start_.reset();
}

void start_stop_clock::apply_stop(event_model& model, node& self, double stop_time, double now) {
    const double start = std::get<double>(self.value(start_time_));
    if (active_ && !(stop_time > start)) return;  // ignored while running
    self.set(stop_time_, stop_time);
    model.send(self, stop_time_, stop_time);
    if (active_ && stop_time <= now) cut_short(model, self, stop_time, now);
    model.request_ticks(self);
}

void start_stop_clock::apply_start(event_model& model, node& self, double start_time) {
    if (active_ || std::isnan(start_time)) return;  // ignored while running
    self.set(start_time_, start_time);
    model.send(self, start_time_, start_time);
    dormant_ = false;
    // A start at this very timestamp still lies after the last tick.
    if (start_time >= model.now() && start_time <= last_tick_)
        last_tick_ = std::nextafter(start_time, -never);
    model.request_ticks(self);
}

}  // namespace zendra::events
