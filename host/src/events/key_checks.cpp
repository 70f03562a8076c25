#include "events/key_checks.h"

#include <variant>

namespace zendra::events {

namespace {

bool many_per_key(const node_type& t) {
    return t.name == "CoordinateInterpolator" || t.name == "NormalInterpolator";
}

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

bool interpolator_kind(const node_type& t) {
    static const char* const names[] = {"ColorInterpolator",    "CoordinateInterpolator",
                                        "NormalInterpolator",   "OrientationInterpolator",
                                        "PositionInterpolator", "ScalarInterpolator"};
    bool known = false;
    for (const char* n : names) known = known || t.name == n;
    return known && t.field_index("set_fraction") >= 0 && t.field_index("key") >= 0 &&
           t.field_index("keyValue") >= 0 && t.field_index("value_changed") >= 0;
}

std::size_t values_per_key(std::size_t keys, std::size_t values, bool many) {
    if (keys == 0) return 0;
    if (!many) return values == keys ? 1 : 0;
    return values % keys == 0 ? values / keys : 0;
}

std::string key_mismatch(const node& n) {
    if (!interpolator_kind(n.type())) return {};
    const std::size_t keys = count_of(*n.find("key"));
    const std::size_t values = count_of(*n.find("keyValue"));
    const bool many = many_per_key(n.type());
    if (keys == 0 || values_per_key(keys, values, many) > 0) return {};
    const std::string what = n.type().name + (n.name().empty() ? "" : " '" + n.name() + "'");
    return what + " has " + std::to_string(keys) + " keys and " + std::to_string(values) +
           " keyValues" + (many ? " (not a whole number per key)" : "") + "; it does nothing";
}

}  // namespace zendra::events
