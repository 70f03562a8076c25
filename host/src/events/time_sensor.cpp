// TimeSensor: a clock that becomes active at startTime and sends time,
// fraction_changed and cycleTime on every tick while it runs. Its start
// and stop follow start_stop_clock; while it runs it also ignores
// set_cycleInterval.
#include <cmath>

#include "events/builtin_behaviours.h"
#include "events/start_stop_clock.h"
#include "events/time_cycle.h"

namespace zendra::events {

namespace {

class time_sensor final : public start_stop_clock {
public:
    explicit time_sensor(const node& n)
        : start_stop_clock(n),
          cycle_interval_(n.type().field_index("cycleInterval")),
          enabled_(n.type().field_index("enabled")),
          cycle_time_(n.type().field_index("cycleTime")),
          fraction_(n.type().field_index("fraction_changed")),
          is_active_(n.type().field_index("isActive")),
          time_(n.type().field_index("time")) {}

    void initialize(event_model& model, node& self, double now) override {
        warn_if_unusable(model, self);
        open_clock(model, self, now);
    }

    bool receive(event_model& model, node& self, int field, const field_data& value,
                 double) override {
        if (hold_start_stop(field, value)) return true;
        const double* t = std::get_if<double>(&value);
        if (field == cycle_interval_ && t) {
            if (active_) return true;
            if (!usable_interval(*t)) {
                model.warn(describe(self) + ": cycleInterval " + std::to_string(*t) +
                           " is not a positive time; ignored");
                return true;
            }
            model.request_ticks(self);
            return false;
        }
        if (field == enabled_) {
            const bool* on = std::get_if<bool>(&value);
            if (on && !*on && active_) {
                // Its last outputs, as they stand now, then isActive FALSE.
                send_progress(model, self, fields(self), model.now(), model.now());
                stop(model, self);
            }
            model.request_ticks(self);
            return false;
        }
        if (field == loop_) model.request_ticks(self);
        return false;  // loop and enabled are stored and sent on as usual
    }

    double tick(event_model& model, node& self, double now) override {
        const double since = previous_tick(now);
        if (!std::get<bool>(self.value(enabled_))) return never;
        const timer_fields f = fields(self);
        if (!usable_interval(f.cycle_interval) || !std::isfinite(f.start)) return never;
        if (asleep(f.loop)) return never;
        if (!active_) {
            if (now < f.start) return f.start;
            const double end = run_end(f, f.start);
            const bool over = now >= end;
            // A run that lay wholly between two ticks is played out now when
            // it began after the last one; an older one is long past.
            if (over && !(f.start > since)) return never;
            cycle_start_ = cycle_begin(f.start, f.cycle_interval, over ? end : now);
            active_ = true;
            model.send(self, is_active_, true);
            model.send(self, cycle_time_, cycle_start_);
            if (over) {
                send_end(model, self, f, end, now);
                // isActive FALSE goes out at the next tick: an eventOut sends
                // once per timestamp.
                ending_ = true;
            } else {
                send_progress(model, self, f, now, now);
            }
            return now;
        }
        if (ending_) {
            stop(model, self);
            return never;
        }
        const double end = run_end(f, cycle_start_);
        if (now >= end) {
            send_end(model, self, f, end, now);
            stop(model, self);
            return never;
        }
        const double begun = cycle_begin(f.start, f.cycle_interval, now);
        if (begun > cycle_start_) {
            cycle_start_ = begun;
            model.send(self, cycle_time_, cycle_start_);
        }
        send_progress(model, self, f, now, now);
        return now;
    }

private:
    timer_fields fields(const node& self) const {
        timer_fields f;
        f.cycle_interval = std::get<double>(self.value(cycle_interval_));
        f.start = std::get<double>(self.value(start_time_));
        f.stop = std::get<double>(self.value(stop_time_));
        f.loop = std::get<bool>(self.value(loop_));
        if (std::isnan(f.stop)) f.stop = f.start;  // a NaN stopTime is ignored
        return f;
    }

    static std::string describe(const node& self) {
        return self.name().empty() ? std::string("TimeSensor") : "TimeSensor '" + self.name() + "'";
    }

    void warn_if_unusable(event_model& model, const node& self) {
        const double interval = std::get<double>(self.value(cycle_interval_));
        if (!usable_interval(interval))
            model.warn(describe(self) + ": cycleInterval " + std::to_string(interval) +
                       " is not a positive time; the sensor does not run");
    }

    // fraction_changed as at `at`, time as at `now`.
    void send_progress(event_model& model, node& self, const timer_fields& f, double at,
                       double now) {
        model.send(self, fraction_, cycle_fraction(f.start, f.cycle_interval, at));
        model.send(self, time_, now);
    }

    // The last outputs of a run that ended at `end`: a run cut by stopTime
    // shows the fraction it had then, one that ran out its cycle shows 1.
    void send_end(event_model& model, node& self, const timer_fields& f, double end,
                  double now) {
        const bool stopped = f.stop > f.start && f.stop <= end;
        model.send(self, fraction_,
                   stopped ? cycle_fraction(f.start, f.cycle_interval, f.stop) : 1.0f);
        model.send(self, time_, now);
    }

    void stop(event_model& model, node& self) {
        active_ = false;
        ending_ = false;
        model.send(self, is_active_, false);
    }

    void cut_short(event_model& model, node& self, double stop_time, double now) override {
        send_end(model, self, fields(self), stop_time, now);
        stop(model, self);
    }

    int cycle_interval_, enabled_;
    int cycle_time_, fraction_, is_active_, time_;
    bool ending_ = false;
    double cycle_start_ = 0.0;
};

}  // namespace

behaviour_ptr make_time_sensor(node& n) {
    // The fields it reads, with their types: a node type of the same name
    // declared otherwise (by another reader, say) gets no clock.
    const node_type& t = n.type();
    const std::pair<const char*, field_type> wanted[] = {
        {"cycleInterval", field_type::sftime}, {"enabled", field_type::sfbool},
        {"loop", field_type::sfbool},          {"startTime", field_type::sftime},
        {"stopTime", field_type::sftime},      {"cycleTime", field_type::sftime},
        {"fraction_changed", field_type::sffloat}, {"isActive", field_type::sfbool},
        {"time", field_type::sftime}};
    for (const auto& [name, type] : wanted) {
        const int i = t.field_index(name);
        if (i < 0 || t.fields[static_cast<std::size_t>(i)].type != type) return nullptr;
    }
    return std::make_shared<time_sensor>(n);
}

}  // namespace zendra::events
