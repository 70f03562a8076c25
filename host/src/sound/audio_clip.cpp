/*
 * Runs the timing of AudioClip nodes and tells a player which file to sound and from what offset;
 * no sound is made here. Loading picks the first readable url and keeps its length, from which
 * each tick works out when the run starts and ends and sends isActive. Events for url or pitch
 * change the node between runs and ask for ticks again. playing() reads the state that the last
 * tick left, so the pitch and loop it gives are as fresh as that tick.
 */
#include "sound/audio_clip.h"

#include <cmath>

#include "events/start_stop_clock.h"
#include "events/time_cycle.h"
#include "messages/message_text.h"
#include "sound/clip_file.h"

namespace zendra::sound {

namespace {

using events::event_model;
using events::never;

class audio_clip final : public events::start_stop_clock {
public:
    audio_clip(const node& n, url_resolver resolve)
        : start_stop_clock(n),
          resolve_(std::move(resolve)),
          pitch_(n.type().field_index("pitch")),
          url_(n.type().field_index("url")),
          duration_changed_(n.type().field_index("duration_changed")),
          is_active_(n.type().field_index("isActive")) {}

    void initialize(event_model& model, node& self, double now) override {
        load(model, self);
        // Told at the first tick, inside the world's first cascade.
        tell_duration_ = true;
        open_clock(model, self, now);
    }

    bool receive(event_model& model, node& self, int field, const field_data& value,
                 double) override {
        if (hold_start_stop(field, value)) return true;
        // A running clip keeps its sound and its speed.
        if (field == pitch_ || field == url_) {
            // Dropped while active: the new value is neither stored nor sent on.
            if (active_) return true;
            if (field == pitch_) {
                const float* p = std::get_if<float>(&value);
                // Written as a negated test so that NaN is refused along with zero, negative and
                // infinite values.
                if (p && !(*p > 0.0f && std::isfinite(*p))) {
                    model.warn(messages::about_node(
                        self, "pitch " + std::to_string(*p) + " is not positive; ignored"));
                    return true;
                }
            }
            // Stored before load(), which reads the url back from the node.
            self.set(field, value);
            model.send(self, field, value);
            if (field == url_) {
                load(model, self);
                model.send(self, duration_changed_, duration_);
            }
            // tick() may have answered never for want of a readable file or a new start; the
            // change can make that answer stale.
            model.request_ticks(self);
            return true;
        }
        if (field == loop_) model.request_ticks(self);
        return false;
    }

    double tick(event_model& model, node& self, double now) override {
        const double since = previous_tick(now);
        if (tell_duration_) {
            tell_duration_ = false;
            // Goes out before the early returns below, so a clip without a file still tells its
            // -1.
            model.send(self, duration_changed_, duration_);
        }
        const events::timer_fields f = fields(self);
        if (!events::usable_interval(f.cycle_interval) || !std::isfinite(f.start)) return never;
        if (asleep(f.loop)) return never;
        if (!active_) {
            if (now < f.start) return f.start;
            const double end = events::run_end(f, f.start);
            if (now >= end) {
                // A run that lay wholly between two ticks was heard by nobody,
                // but its isActive pair still goes out, as a TimeSensor's does.
                if (!(f.start > since)) return never;
                // With ticks at 10.0 and 10.1 and a run from 10.02 to 10.07, this tick sends TRUE
                // and asks to be called again at once; that next call finds ending_ set and sends
                // FALSE. Meanwhile where() refuses the clip, so it is not heard late.
                active_ = true;
                started_ = f.start;
                model.send(self, is_active_, true);
                ending_ = true;
                return now;
            }
            active_ = true;
            started_ = f.start;
            model.send(self, is_active_, true);
            return std::min(end, now + event_model::running_delta);
        }
        // Measured from the start this run began with, not from the field's present value.
        const double end = events::run_end(f, started_);
        if (ending_ || now >= end) {
            stop(model, self);
            return never;
        }
        return std::min(end, now + event_model::running_delta);
    }

    bool where(const event_model& model, clip_playing& out) const {
        if (!active_ || ending_ || path_.empty()) return false;
        out.path = path_;
        out.pitch = pitch_value_;
        out.loop = loop_value_;
        // Seconds into the file, not seconds elapsed: 3 s after the start at pitch 2 is 6 s in,
        // which a looping 4 s file wraps to 2. The clamp below covers a model time before the
        // start.
        double offset = (model.now() - started_) * pitch_value_;
        if (seconds_ > 0.0 && loop_value_) offset = std::fmod(offset, seconds_);
        out.offset = std::max(0.0, offset);
        return true;
    }

private:
    // Besides gathering the timer's values, this refreshes pitch_value_ and loop_value_, which
    // where() uses because it has no node to read.
    events::timer_fields fields(const node& self) {
        events::timer_fields f;
        float pitch = std::get<float>(self.value(pitch_));
        // receive() checks only events; a bad pitch already in the node plays as 1.
        if (!(pitch > 0.0f) || !std::isfinite(pitch)) pitch = 1.0f;
        pitch_value_ = pitch;
        loop_value_ = std::get<bool>(self.value(loop_));
        // One cycle is the file played through once at its pitch.
        f.cycle_interval = seconds_ > 0.0 ? seconds_ / pitch : 0.0;
        f.start = std::get<double>(self.value(start_time_));
        f.stop = std::get<double>(self.value(stop_time_));
        f.loop = loop_value_;
        // A NaN stop would defeat every comparison; one equal to the start is no later than it,
        // which VRML97 ignores.
        if (std::isnan(f.stop)) f.stop = f.start;
        return f;
    }

    // Finds the clip's file and tells its duration (-1 when there is none).
    void load(event_model& model, node& self) {
        // Cleared first, so a url that fails leaves no trace of the previous file.
        path_.clear();
        seconds_ = -1.0;
        duration_ = -1.0;
        const auto& urls = std::get<std::vector<std::string>>(self.value(url_));
        std::string problems;
        for (const std::string& url : urls) {
            const std::string path = resolve_ ? resolve_(url) : url;
            if (path.empty()) {
                problems += "; '" + url + "' is not a local file and is not fetched";
                continue;
            }
            std::string why;
            const double seconds = clip_duration(path, &why);
            if (seconds >= 0.0) {
                path_ = path;
                seconds_ = seconds;
                duration_ = seconds;
                break;
            }
            problems += "; '" + url + "': " + why;
        }
        // Silent for an empty url, and also when a later entry worked after earlier ones failed.
        if (path_.empty() && !urls.empty())
            model.warn(messages::about_node(self, "no sound could be read" + problems));
    }

    void stop(event_model& model, node& self) {
        active_ = false;
        ending_ = false;
        model.send(self, is_active_, false);
    }

    // Ends the run at once instead of waiting for the next tick; the times passed are not needed.
    void cut_short(event_model& model, node& self, double, double) override { stop(model, self); }

    url_resolver resolve_;
    int pitch_, url_;
    int duration_changed_;
    int is_active_;
    std::string path_;
    double seconds_ = -1.0;   // the file's length at pitch 1
    double duration_ = -1.0;  // as last told
    float pitch_value_ = 1.0f;
    bool loop_value_ = false;
    // The run is already over but its isActive FALSE is still to be sent.
    bool ending_ = false;
    bool tell_duration_ = false;
    double started_ = 0.0;
};

}  // namespace

events::behaviour_factory audio_clip_factory(url_resolver resolve) {
    return [resolve](node& n) -> events::behaviour_ptr {
        if (n.type().name != "AudioClip") return nullptr;
        const node_type& t = n.type();
        const std::pair<const char*, field_type> wanted[] = {
            {"loop", field_type::sfbool},        {"pitch", field_type::sffloat},
            {"startTime", field_type::sftime},   {"stopTime", field_type::sftime},
            {"url", field_type::mfstring},       {"duration_changed", field_type::sftime},
            {"isActive", field_type::sfbool}};
        // The behaviour uses these indices unchecked and reads values with std::get, which throws
        // on another type, so a node lacking a field or typing it differently gets no behaviour.
        for (const auto& [name, type] : wanted) {
            const int i = t.field_index(name);
            if (i < 0 || t.fields[static_cast<std::size_t>(i)].type != type) return nullptr;
        }
        return std::make_shared<audio_clip>(n, resolve);
    };
}

// False for a node without this behaviour as well as for a silent clip; `out` is then left
// untouched.
bool playing(const events::event_model& model, const node& clip, clip_playing& out) {
    const auto* b = dynamic_cast<const audio_clip*>(model.behaviour_of(clip));
    return b && b->where(model, out);
}

}  // namespace zendra::sound
