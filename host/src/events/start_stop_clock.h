// What every time-dependent node's clock shares (TimeSensor, AudioClip):
// startTime and stopTime events are held until the end of their
// timestamp's cascade and applied stop first, so that a restart (stopTime
// now and startTime now in one cascade) works whatever order the routes
// deliver them in; while the clock runs it ignores a startTime, and a
// stopTime not after startTime; a one-shot clock whose start is not after
// the world's is dormant until a new startTime (or loop) wakes it.
#pragma once

#include <optional>

#include "events/event_model.h"

namespace zendra::events {

class start_stop_clock : public behaviour {
public:
    void cascade_done(event_model& model, node& self, double now) override;

protected:
    // `n` has SFTime startTime and stopTime and SFBool loop.
    explicit start_stop_clock(const node& n);

    // For initialize: the clock as the world opens at `now`.
    void open_clock(event_model& model, node& self, double now);
    // For receive: true when `field` is startTime or stopTime (held).
    bool hold_start_stop(int field, const field_data& value);
    // For tick: the time of the tick before this one, which becomes `now`.
    double previous_tick(double now);
    // Dormant and not looping: no run to wait for.
    bool asleep(bool loop);

    // A stopTime at or before `now` ended the running clock: what the node
    // sends then (its last outputs, isActive FALSE), with active_ cleared.
    virtual void cut_short(event_model& model, node& self, double stop_time, double now) = 0;

    int start_time_, stop_time_, loop_;
    bool active_ = false;

private:
    void apply_stop(event_model& model, node& self, double stop_time, double now);
    void apply_start(event_model& model, node& self, double start_time);

    bool dormant_ = false;
    double last_tick_ = 0.0;
    std::optional<double> pending_start_, pending_stop_;
};

}  // namespace zendra::events
