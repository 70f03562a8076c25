#include "vrml/proto.h"

#include <unordered_map>

namespace zendra::vrml {

namespace {

class copier {
public:
    copier(std::size_t& budget, int max_depth) : budget_(budget), max_depth_(max_depth) {}

    // The copy of `n`, made once however often the body shares it.
    node_ptr copy(const node_ptr& n, int depth) {
        if (!n) return nullptr;
        auto found = copies_.find(n.get());
        if (found != copies_.end()) return found->second;
        if (budget_ == 0) throw expansion_limit{"too many nodes from PROTO instances"};
        if (depth > max_depth_) throw expansion_limit{"PROTO instances nest too deep"};
        --budget_;
        node_ptr c = make_node(n->type_ptr());
        c->name(n->name());
        c->place(n->place());
        const std::size_t count = n->type().fields.size();
        for (std::size_t i = 0; i < count; ++i) {
            const field_data& v = n->value(static_cast<int>(i));
            c->set(static_cast<int>(i), copy_value(v, depth + 1));
        }
        copies_.emplace(n.get(), c);
        return c;
    }

    field_data copy_value(const field_data& v, int depth) {
        if (const node_ptr* single = std::get_if<node_ptr>(&v)) return copy(*single, depth);
        if (const auto* many = std::get_if<std::vector<node_ptr>>(&v)) {
            std::vector<node_ptr> out;
            out.reserve(many->size());
            for (const node_ptr& child : *many)
                if (node_ptr c = copy(child, depth)) out.push_back(std::move(c));
            return out;
        }
        return v;
    }

    node_ptr mapped(const node_ptr& n) const {
        auto found = copies_.find(n.get());
        return found == copies_.end() ? nullptr : found->second;
    }

private:
    std::size_t& budget_;
    int max_depth_;
    std::unordered_map<const node*, node_ptr> copies_;
};

bool carries_value(field_access a) {
    return a == field_access::field || a == field_access::exposed_field;
}

bool holds_nodes(const field_data& v) {
    return type_of(v) == field_type::sfnode || type_of(v) == field_type::mfnode;
}

// True when both hold the very same nodes (not equal copies).
bool same_nodes(const field_data& a, const field_data& b) {
    if (a.index() != b.index()) return false;
    if (const node_ptr* p = std::get_if<node_ptr>(&a)) return *p == std::get<node_ptr>(b);
    if (const auto* v = std::get_if<std::vector<node_ptr>>(&a)) return *v == std::get<std::vector<node_ptr>>(b);
    return false;
}

}  // namespace

expansion expand(const proto_definition& def, const node& instance,
                 const std::vector<is_entry>& instance_is, std::size_t& budget, int depth,
                 int max_depth) {
    expansion out;
    copier c(budget, max_depth);
    for (const node_ptr& n : def.body) out.nodes.push_back(c.copy(n, depth));

    for (const is_entry& e : def.is_entries) {
        node_ptr target = c.mapped(e.target);
        if (!target) continue;
        const int iface = def.interface->field_index(e.interface_field);
        if (iface < 0) continue;
        out.aliases[e.interface_field].push_back({target, e.field});

        // An instance field that is itself IS-mapped hands its mapping on.
        bool forwarded = false;
        for (const is_entry& outer : instance_is) {
            if (outer.field == iface) {
                out.forwarded.push_back({target, e.field, outer.interface_field});
                forwarded = true;
            }
        }
        if (forwarded) continue;
        const field_access target_access = target->type().fields[static_cast<std::size_t>(e.field)].access;
        if (!carries_value(target_access) ||
            !carries_value(def.interface->fields[static_cast<std::size_t>(iface)].access))
            continue;
        // Nodes given in the instance are shared as the instance gave them;
        // default nodes are copied so that two instances never share one.
        const field_data& given = instance.value(iface);
        const field_data& fallback = def.interface->fields[static_cast<std::size_t>(iface)].default_value;
        if (holds_nodes(given) && same_nodes(given, fallback)) {
            copier defaults(budget, max_depth);
            target->set(e.field, defaults.copy_value(given, depth + 1));
        } else {
            target->set(e.field, given);
        }
    }

    for (const route& r : def.routes) {
        node_ptr from = c.mapped(r.from), to = c.mapped(r.to);
        if (from && to) out.routes.push_back({from, r.from_field, to, r.to_field});
    }
    return out;
}

}  // namespace zendra::vrml
