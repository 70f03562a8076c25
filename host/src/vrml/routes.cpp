/*
 * Resolves a ROUTE's field name against a node's type, trying the name as declared first and then
 * the exposedField behind a "_changed" or "set_" spelling.
 */
#include "vrml/routes.h"

namespace zendra::vrml {

std::string exposed_base(const std::string& field, bool output) {
    const std::string changed = "_changed", set = "set_";
    // The strict size test keeps the subtraction from wrapping and gives a bare "_changed" no
    // base, as empty means no match.
    if (output && field.size() > changed.size() &&
        field.compare(field.size() - changed.size(), changed.size(), changed) == 0)
        return field.substr(0, field.size() - changed.size());
    if (!output && field.size() > set.size() && field.compare(0, set.size(), set) == 0)
        return field.substr(set.size());
    return {};
}

int exposed_index(const node_type& t, const std::string& field, bool output) {
    const std::string base = exposed_base(field, output);
    const int i = base.empty() ? -1 : t.field_index(base);
    return i >= 0 && t.fields[static_cast<std::size_t>(i)].access == field_access::exposed_field ? i : -1;
}

std::vector<route_end> route_ends(const node_ptr& n, const std::string& field, bool output) {
    const std::string base = exposed_base(field, output);
    std::vector<route_end> out;
    const node_type& t = n->type();
    const field_access wanted = output ? field_access::event_out : field_access::event_in;
    // With `exposed_only` a plain event is refused: "set_x" must not reach an eventIn declared as
    // "x".
    auto usable = [&](int i, bool exposed_only) {
        if (i < 0) return false;
        const field_access a = t.fields[static_cast<std::size_t>(i)].access;
        return a == field_access::exposed_field || (!exposed_only && a == wanted);
    };
    int i = t.field_index(field);
    // A declared field of the wrong direction is dropped here, so the shortened name still gets
    // its try.
    if (!usable(i, false)) i = -1;
    if (i < 0 && !base.empty()) {
        i = t.field_index(base);
        if (!usable(i, true)) i = -1;
    }
    if (i >= 0) {
        const field_decl& d = t.fields[static_cast<std::size_t>(i)];
        // Target "set_x" matched through exposedField "x" is returned as "x".
        out.push_back({n, d.name, d.type});
    }
    return out;
}

}  // namespace zendra::vrml
