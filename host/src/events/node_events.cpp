/*
 * Applies an event that arrives at a node's eventIn, choosing the action by the field's name and
 * the type of the value. Binding is tried first, then edits of children, then the general set_
 * rule; an event that fits none of them has no effect. An edit of children works on a copy of the
 * list, which is stored and sent only if it differs.
 */
#include "events/node_events.h"

#include <algorithm>
#include <string_view>

#include "events/event_model.h"
#include "zendra/event.h"

namespace zendra::events {

namespace {

constexpr std::string_view set_prefix = "set_";

void edit_children(event_model& model, node& group, const std::vector<node_ptr>& given, bool add) {
    const int children = group.type().field_index("children");
    if (children < 0) return;
    std::vector<node_ptr> now = group.get<std::vector<node_ptr>>("children");
    for (const node_ptr& c : given) {
        if (!c) continue;
        // Looked up in the list as edited so far, so a child given twice is added once. A removal
        // takes out each copy: a b a without a leaves b.
        const bool present = std::find(now.begin(), now.end(), c) != now.end();
        // Adding a child that is already there does nothing, as VRML97 has it.
        if (add && !present) now.push_back(c);
        if (!add && present) now.erase(std::remove(now.begin(), now.end(), c), now.end());
    }
    if (now == group.get<std::vector<node_ptr>>("children")) return;
    // Clocks and interpolators among the new children run from now on.
    if (add)
        for (const node_ptr& c : given) model.adopt(c);
    // Stored first, because the send moves the list away.
    group.set(children, now);
    model.send(group, children, std::move(now));
}

}  // namespace

void receive_event_in(event_model& model, node& to, int field, const field_data& value) {
    const std::string& name = to.type().fields[static_cast<std::size_t>(field)].name;
    // Must come before the general rule, since this name begins with set_ too.
    if (name == "set_bind") {
        const bool* b = std::get_if<bool>(&value);
        if (!b) return;
        auto* listener = dynamic_cast<field_value_listener<sfbool>*>(&to.event_listener("set_bind"));
        if (listener) listener->deliver_event(sfbool(*b), model.now());
        else model.bind(to, *b);
        return;
    }
    if (const auto* nodes = std::get_if<std::vector<node_ptr>>(&value)) {
        if (name == "addChildren") return edit_children(model, to, *nodes, true);
        if (name == "removeChildren") return edit_children(model, to, *nodes, false);
    }
    if (name.compare(0, set_prefix.size(), set_prefix) == 0) {
        // set_spine gives spine; a target whose access is not plain field is left alone.
        const int target = to.type().field_index(std::string_view(name).substr(set_prefix.size()));
        if (target >= 0 && to.type().fields[static_cast<std::size_t>(target)].access == field_access::field)
            to.set(target, value);
    }
}

}  // namespace zendra::events
