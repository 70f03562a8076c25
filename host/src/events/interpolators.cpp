// The six interpolators: set_fraction in, value_changed out, through the
// arithmetic of interpolation.h. An interpolator whose keyValue does not
// match its key (one value a key, or for Coordinate and Normal the same
// number of values for every key) sends nothing; the reader warns about it
// where the node is written (key_checks.h).
#include <algorithm>
#include <cmath>

#include "events/builtin_behaviours.h"
#include "events/interpolation.h"
#include "events/key_checks.h"

namespace zendra::events {

namespace {

// One value per key: Color, Orientation, Position, Scalar.
template <class Value, Value (*Blend)(const Value&, const Value&, float)>
Value blend_single(const Value* values, const key_span& s, std::size_t) {
    return Blend(values[s.from], values[s.to], s.t);
}

// `width` values per key, blended pairwise: Coordinate, Normal.
template <vec3f (*Blend)(const vec3f&, const vec3f&, float)>
std::vector<vec3f> blend_many(const vec3f* values, const key_span& s, std::size_t width) {
    std::vector<vec3f> out(width);
    const vec3f* a = values + s.from * width;
    const vec3f* b = values + s.to * width;
    for (std::size_t i = 0; i < width; ++i) out[i] = Blend(a[i], b[i], s.t);
    return out;
}

float blend_scalar(const float& a, const float& b, float t) { return blend(a, b, t); }
vec3f blend_position(const vec3f& a, const vec3f& b, float t) { return blend(a, b, t); }
color blend_color(const color& a, const color& b, float t) { return blend_hsv(a, b, t); }
rotation blend_orientation(const rotation& a, const rotation& b, float t) {
    return blend_rotation(a, b, t);
}
vec3f blend_direction(const vec3f& a, const vec3f& b, float t) { return blend_normal(a, b, t); }

// Value: the type of one keyValue; Out: of value_changed (Value, or a
// vector of them for Coordinate and Normal).
template <class Value, class Out, Out (*Blend)(const Value*, const key_span&, std::size_t)>
class interpolator final : public behaviour {
public:

    interpolator(const node& n, bool many)
        : set_fraction_(n.type().field_index("set_fraction")),
          key_(n.type().field_index("key")),
          key_value_(n.type().field_index("keyValue")),
          value_changed_(n.type().field_index("value_changed")),
          many_(many) {
        hears_cascade_end_ = false;
    }

    void initialize(event_model& model, node& self, double) override {
        out_ = model.output_of(self, value_changed_);
        // Before any event, value_changed reads as the first key's value.
        look_again(self);
        if (width_ > 0) {
            const auto& values = std::get<std::vector<Value>>(self.value(key_value_));
            self.store_output(value_changed_, field_data(Blend(values.data(), key_span{}, width_)));
        }
    }

    bool receive(event_model& model, node& self, int field, const field_data& value,
                 double) override {
        if (field != set_fraction_) return false;
        const float* fraction = std::get_if<float>(&value);
        if (!fraction || std::isnan(*fraction)) return true;
        if (self.revision() != seen_revision_) look_again(self);
        if (width_ == 0) return true;
        const float* keys = held_ ? held_keys_ : std::get<std::vector<float>>(self.value(key_)).data();
        const Value* values =
            held_ ? held_values_ : std::get<std::vector<Value>>(self.value(key_value_)).data();
        // Before the clock starts (no initialize yet) the plain send serves.
        Out out = Blend(values, find_span(keys, key_count_, *fraction), width_);
        if (out_.has_node()) model.send_value(out_, out);
        else model.send(self, value_changed_, field_data(std::move(out)));
        return true;
    }

private:
    // Few keys and values are held here, beside the rest of the behaviour,
    // so that an animation of many small interpolators reads one block
    // each; the node's revision says when to copy them again.
    static constexpr std::size_t held_count = 4;

    void look_again(const node& self) {
        const auto& keys = std::get<std::vector<float>>(self.value(key_));
        const auto& values = std::get<std::vector<Value>>(self.value(key_value_));
        key_count_ = keys.size();
        width_ = values_per_key(keys.size(), values.size(), many_);
        held_ = width_ > 0 && keys.size() <= held_count && values.size() <= held_count;
        if (held_) {
            std::copy(keys.begin(), keys.end(), held_keys_);
            std::copy(values.begin(), values.end(), held_values_);
        }
        seen_revision_ = self.revision();
    }

    int set_fraction_, key_, key_value_, value_changed_;
    event_model::output out_;
    bool many_;
    std::uint64_t seen_revision_ = 0;
    std::size_t key_count_ = 0;
    std::size_t width_ = 0;  // values per key; 0 when the node does nothing
    bool held_ = false;
    float held_keys_[held_count] = {};
    Value held_values_[held_count] = {};
};

template <class Value, Value (*Blend)(const Value&, const Value&, float)>
behaviour_ptr make_single(const node& n) {
    return std::make_shared<interpolator<Value, Value, blend_single<Value, Blend>>>(n, false);
}

template <vec3f (*Blend)(const vec3f&, const vec3f&, float)>
behaviour_ptr make_many(const node& n) {
    return std::make_shared<interpolator<vec3f, std::vector<vec3f>, blend_many<Blend>>>(n, true);
}

}  // namespace

behaviour_ptr make_interpolator(node& n) {
    if (!interpolator_kind(n.type())) return nullptr;
    const std::string& t = n.type().name;
    if (t == "ScalarInterpolator") return make_single<float, blend_scalar>(n);
    if (t == "PositionInterpolator") return make_single<vec3f, blend_position>(n);
    if (t == "ColorInterpolator") return make_single<color, blend_color>(n);
    if (t == "OrientationInterpolator") return make_single<rotation, blend_orientation>(n);
    if (t == "CoordinateInterpolator") return make_many<blend_position>(n);
    if (t == "NormalInterpolator") return make_many<blend_direction>(n);
    return nullptr;
}

}  // namespace zendra::events
