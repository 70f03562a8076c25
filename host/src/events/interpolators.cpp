// The six interpolators: set_fraction in, value_changed out, through the
// arithmetic of interpolation.h. An interpolator whose keyValue does not
// match its key (one value a key, or for Coordinate and Normal the same
// number of values for every key) sends nothing; the reader warns about it
// where the node is written (key_checks.h).
#include <cmath>

#include "events/builtin_behaviours.h"
#include "events/interpolation.h"
#include "events/key_checks.h"

namespace zendra::events {

namespace {

// One value per key: Color, Orientation, Position, Scalar.
template <class Value, Value (*Blend)(const Value&, const Value&, float)>
field_data blend_single(const std::vector<Value>& values, const key_span& s, std::size_t) {
    return Blend(values[s.from], values[s.to], s.t);
}

// `width` values per key, blended pairwise: Coordinate, Normal.
template <vec3f (*Blend)(const vec3f&, const vec3f&, float)>
field_data blend_many(const std::vector<vec3f>& values, const key_span& s, std::size_t width) {
    std::vector<vec3f> out(width);
    const vec3f* a = values.data() + s.from * width;
    const vec3f* b = values.data() + s.to * width;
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

template <class Value>
class interpolator final : public behaviour {
public:
    using blender = field_data (*)(const std::vector<Value>&, const key_span&, std::size_t);

    interpolator(const node& n, blender b, bool many)
        : set_fraction_(n.type().field_index("set_fraction")),
          key_(n.type().field_index("key")),
          key_value_(n.type().field_index("keyValue")),
          value_changed_(n.type().field_index("value_changed")),
          blend_(b),
          many_(many) {}

    bool receive(event_model& model, node& self, int field, const field_data& value,
                 double) override {
        if (field != set_fraction_) return false;
        const float* fraction = std::get_if<float>(&value);
        if (!fraction || std::isnan(*fraction)) return true;
        const auto& keys = std::get<std::vector<float>>(self.value(key_));
        const auto& values = std::get<std::vector<Value>>(self.value(key_value_));
        const std::size_t width = values_per_key(keys.size(), values.size(), many_);
        if (width == 0) return true;
        model.send(self, value_changed_, blend_(values, find_span(keys, *fraction), width));
        return true;
    }

private:
    int set_fraction_, key_, key_value_, value_changed_;
    blender blend_;
    bool many_;
};

template <class Value>
behaviour_ptr make(const node& n, typename interpolator<Value>::blender b, bool many) {
    return std::make_shared<interpolator<Value>>(n, b, many);
}

}  // namespace

behaviour_ptr make_interpolator(node& n) {
    if (!interpolator_kind(n.type())) return nullptr;
    const std::string& t = n.type().name;
    if (t == "ScalarInterpolator") return make<float>(n, blend_single<float, blend_scalar>, false);
    if (t == "PositionInterpolator") return make<vec3f>(n, blend_single<vec3f, blend_position>, false);
    if (t == "ColorInterpolator") return make<color>(n, blend_single<color, blend_color>, false);
    if (t == "OrientationInterpolator")
        return make<rotation>(n, blend_single<rotation, blend_orientation>, false);
    if (t == "CoordinateInterpolator") return make<vec3f>(n, blend_many<blend_position>, true);
    if (t == "NormalInterpolator") return make<vec3f>(n, blend_many<blend_direction>, true);
    return nullptr;
}

}  // namespace zendra::events
