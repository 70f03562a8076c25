// Navigation modes from NavigationInfo's type.
#include "interaction/navigation_modes.h"

#include <algorithm>
#include <iterator>

namespace zendra::gl {

namespace {

struct mode_name {
    const char* name;
    navigation_mode mode;
};

// Indexed by navigation_mode.
constexpr mode_name mode_names[] = {
    {"EXAMINE", viewer::navigate_examine},
    {"WALK", viewer::navigate_walk},
    {"FLY", viewer::navigate_fly},
    {"NONE", viewer::navigate_none},
};

const std::vector<std::string> default_type{"WALK", "ANY"};
const char any_type[] = "ANY";

// The match is exact and ordered, so a file that spells out ["WALK", "ANY"] counts as default too,
// while ["ANY", "WALK"] does not.
bool left_at_default(const std::vector<std::string>& type) {
    return type.empty() || type == default_type;
}

// The modes `type` allows, in the order it lists them.
std::vector<navigation_mode> allowed(const std::vector<std::string>& type) {
    std::vector<navigation_mode> modes;
    // Keeps the first place of a repeated mode. The mode key finds its position by value, so with
    // WALK, FLY, WALK, EXAMINE kept whole it would never get past the second WALK.
    auto add = [&](navigation_mode m) {
        if (std::find(modes.begin(), modes.end(), m) == modes.end()) modes.push_back(m);
    };
    // Added ahead of the loop, so the default type gives EXAMINE, WALK, FLY; the later ANY cannot
    // move it.
    if (left_at_default(type)) add(viewer::navigate_examine);
    for (const std::string& t : type) {
        if (t == any_type) {
            add(viewer::navigate_examine);
            add(viewer::navigate_walk);
            add(viewer::navigate_fly);
            continue;
        }
        for (const mode_name& m : mode_names)
            if (t == m.name) add(m.mode);
    }
    // Reached when no string was recognised; both callers take front(), which needs at least one
    // mode.
    if (modes.empty()) add(viewer::navigate_examine);
    return modes;
}

}  // namespace

const char* viewer::navigation_name(navigation_mode m) {
    const int i = static_cast<int>(m);
    // The cast value indexes the table directly, so its rows must keep the enum's order.
    if (i < 0 || i >= static_cast<int>(std::size(mode_names))) return "?";
    return mode_names[i].name;
}

navigation_mode first_navigation_mode(const std::vector<std::string>& type) {
    return allowed(type).front();
}

navigation_mode next_navigation_mode(navigation_mode current,
                                     const std::vector<std::string>& type) {
    const std::vector<navigation_mode> modes = allowed(type);
    auto it = std::find(modes.begin(), modes.end(), current);
    // The current mode may not be in this type's list: FLY under ["WALK"] goes to WALK.
    if (it == modes.end()) return modes.front();
    ++it;
    return it == modes.end() ? modes.front() : *it;
}

}  // namespace zendra::gl
