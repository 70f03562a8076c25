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

const char any_type[] = "ANY";

// The modes `type` allows, in the order it lists them; EXAMINE first for
// a type the file did not write.
std::vector<navigation_mode> allowed(const std::vector<std::string>& type, bool written) {
    std::vector<navigation_mode> modes;
    auto add = [&](navigation_mode m) {
        if (std::find(modes.begin(), modes.end(), m) == modes.end()) modes.push_back(m);
    };
    if (!written || type.empty()) add(viewer::navigate_examine);
    for (const std::string& t : type) {
        if (t == any_type) {
            // A file that lists only ANY leaves the choice to the viewer.
            add(viewer::navigate_examine);
            add(viewer::navigate_walk);
            add(viewer::navigate_fly);
            continue;
        }
        for (const mode_name& m : mode_names)
            if (t == m.name) add(m.mode);
    }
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

navigation_mode first_navigation_mode(const std::vector<std::string>& type, bool written) {
    return allowed(type, written).front();
}

navigation_mode next_navigation_mode(navigation_mode current,
                                     const std::vector<std::string>& type, bool written) {
    const std::vector<navigation_mode> modes = allowed(type, written);
    auto it = std::find(modes.begin(), modes.end(), current);
    if (it == modes.end()) return modes.front();
    ++it;
    return it == modes.end() ? modes.front() : *it;
}

}  // namespace zendra::gl
