/*
 * Decides whether a node type is a usable interpolator and how many keyValues belong to each key.
 * interpolator_kind checks type names and field types against one table, and key_mismatch builds
 * on it and on values_per_key to word a warning. The interpolators size their output by the same
 * values_per_key, so warning and behaviour follow one rule.
 */
#include "events/key_checks.h"

#include <variant>

namespace zendra::events {

namespace {

bool many_per_key(const node_type& t) {
    return t.name == "CoordinateInterpolator" || t.name == "NormalInterpolator";
}

// The branch is chosen at compile time for each type the variant can hold; one that is not a list
// of floats, vec3f, colors or rotations counts as 0.
std::size_t count_of(const field_data& d) {
    return std::visit(
        [](const auto& v) -> std::size_t {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::vector<float>> ||
                          std::is_same_v<V, std::vector<vec3f>> ||
                          std::is_same_v<V, std::vector<color>> ||
                          std::is_same_v<V, std::vector<rotation>>)
                return v.size();
            else
                return 0;
        },
        d);
}

}  // namespace

namespace {

// Each interpolator type with the types of its keyValue and value_changed.
struct interpolator_row {
    const char* name;
    field_type key_values;
    field_type value;
};
const interpolator_row interpolator_rows[] = {
    {"ColorInterpolator", field_type::mfcolor, field_type::sfcolor},
    {"CoordinateInterpolator", field_type::mfvec3f, field_type::mfvec3f},
    {"NormalInterpolator", field_type::mfvec3f, field_type::mfvec3f},
    {"OrientationInterpolator", field_type::mfrotation, field_type::sfrotation},
    {"PositionInterpolator", field_type::mfvec3f, field_type::sfvec3f},
    {"ScalarInterpolator", field_type::mffloat, field_type::sffloat},
};

bool has(const node_type& t, const char* field, field_type type) {
    const int i = t.field_index(field);
    return i >= 0 && t.fields[static_cast<std::size_t>(i)].type == type;
}

}  // namespace

// The name alone is not enough: a missing or differently typed field gives false, so callers can
// then rely on key and keyValue being there.
bool interpolator_kind(const node_type& t) {
    for (const interpolator_row& r : interpolator_rows)
        if (t.name == r.name)
            return has(t, "set_fraction", field_type::sffloat) &&
                   has(t, "key", field_type::mffloat) && has(t, "keyValue", r.key_values) &&
                   has(t, "value_changed", r.value);
    return false;
}

std::size_t values_per_key(std::size_t keys, std::size_t values, bool many) {
    // Returns first, as the remainder below would divide by zero. With `many`, 3 keys and 12
    // values give 4, while 10 values leave a remainder and give 0.
    if (keys == 0) return 0;
    if (!many) return values == keys ? 1 : 0;
    return values % keys == 0 ? values / keys : 0;
}

std::string key_mismatch(const node& n) {
    if (!interpolator_kind(n.type())) return {};
    const std::size_t keys = count_of(*n.find("key"));
    const std::size_t values = count_of(*n.find("keyValue"));
    const bool many = many_per_key(n.type());
    // Without keys values_per_key is 0 too, but an empty interpolator gets no warning.
    if (keys == 0 || values_per_key(keys, values, many) > 0) return {};
    const std::string what = n.type().name + (n.name().empty() ? "" : " '" + n.name() + "'");
    return what + " has " + std::to_string(keys) + " keys and " + std::to_string(values) +
           " keyValues" + (many ? " (not a whole number per key)" : "") + "; it does nothing";
}

}  // namespace zendra::events
