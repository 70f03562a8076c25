#include "vrml/proto.h"

#include <unordered_map>

namespace zendra::vrml {

namespace {

class copier {
public:
    copier(std::size_t& budget, int max_depth) : budget_(budget), max_depth_(max_depth) {}

    // The copy of `n`, made once however often the body shares it. An
    // instance inside the body is copied with its parts and routes, and
    // its first node's copy stands for the copied instance.
    node_ptr copy(const node_ptr& n, int depth) {
        if (!n) return nullptr;
        auto found = copies_.find(n.get());
        if (found != copies_.end()) return found->second;
        if (budget_ == 0) throw expansion_limit{"too many nodes from PROTO instances"};
        if (depth > max_depth_) throw expansion_limit{"PROTO instances nest too deep"};
        --budget_;
        const proto_instance* instance = as_instance(*n);
        node_ptr c = instance ? std::make_shared<proto_instance>(n->type_ptr()) : make_node(n->type_ptr());
        c->name(n->name());
        c->place(n->place());
        // Known before the fields are copied: an instance's routes lead
        // back to the instance.
        copies_.emplace(n.get(), c);
        if (n->type().name == "Script") scripts_.push_back(c);
        const std::size_t count = n->type().fields.size();
        for (std::size_t i = 0; i < count; ++i) {
            const field_data& v = n->value(static_cast<int>(i));
            c->set(static_cast<int>(i), copy_value(v, depth + 1));
            if (n->written(static_cast<int>(i))) c->mark_written(static_cast<int>(i));
        }
        if (instance) copy_instance(*instance, static_cast<proto_instance&>(*c), depth);
        return c;
    }

    field_data copy_value(const field_data& v, int depth) {
        if (const node_ptr* single = std::get_if<node_ptr>(&v)) return copy(*single, depth);
        if (const auto* many = std::get_if<std::vector<node_ptr>>(&v)) {
            std::vector<node_ptr> out;
            out.reserve(many->size());
            // Null children are dropped, so a copied list can be shorter than its original.
            for (const node_ptr& child : *many)
                if (node_ptr c = copy(child, depth)) out.push_back(std::move(c));
            return out;
        }
        return v;
    }

    // Every Script node copied so far.
    const std::vector<node_ptr>& scripts() const { return scripts_; }

    node_ptr mapped(const node_ptr& n) const {
        if (!n) return nullptr;
        auto found = copies_.find(n.get());
        return found == copies_.end() ? nullptr : found->second;
    }

    // Null ends (the instance the routes belong to) stay null.
    std::vector<route> copy_routes(const std::vector<route>& routes, int depth) {
        charge(routes.size());
        std::vector<route> out;
        out.reserve(routes.size());
        for (const route& r : routes) {
            node_ptr from = copy(r.from, depth), to = copy(r.to, depth);
            if ((from || !r.from) && (to || !r.to)) out.push_back({from, r.from_field, to, r.to_field});
        }
        return out;
    }

    // Routes cost from the budget too: a PROTO may connect one body node
    // to thousands of interface members.
    void charge(std::size_t routes) {
        if (routes > budget_) throw expansion_limit{"too many routes from PROTO instances"};
        budget_ -= routes;
    }

private:
    // An instance inside an instance counts as one more level of nesting.
    void copy_instance(const proto_instance& from, proto_instance& to, int depth) {
        node_ptr first = copy(from.first.lock(), depth + 1);
        to.first = first;
        for (const node_ptr& p : from.parts)
            if (node_ptr c = copy(p, depth + 1)) to.parts.push_back(std::move(c));
        to.routes = copy_routes(from.routes, depth + 1);
        for (const auto& script : from.scripts)
            if (node_ptr c = mapped(script.lock())) to.scripts.push_back(c);
        // After the parts: an instance whose first node is itself an
        // instance's first node stands for it, the outer one winning.
        if (first) first->proto_instance(copies_.at(&from));
    }

    std::size_t& budget_;
    int max_depth_;
    std::unordered_map<const node*, node_ptr> copies_;
    std::vector<node_ptr> scripts_;
};

bool carries_value(field_access a) {
    return a == field_access::field || a == field_access::exposed_field;
}
bool takes_events(field_access a) {
    return a == field_access::event_in || a == field_access::exposed_field;
}
bool sends_events(field_access a) {
    return a == field_access::event_out || a == field_access::exposed_field;
}

bool holds_nodes(const field_data& v) {
    return type_of(v) == field_type::sfnode || type_of(v) == field_type::mfnode;
}

// True when both hold the very same nodes (not equal copies).
bool same_nodes(const field_data& a, const field_data& b) {
    if (a.index() != b.index()) return false;
    if (const node_ptr* p = std::get_if<node_ptr>(&a)) return *p && *p == std::get<node_ptr>(b);
    if (const auto* v = std::get_if<std::vector<node_ptr>>(&a))
        return !v->empty() && *v == std::get<std::vector<node_ptr>>(b);
    return false;
}

// The routes an IS connection makes between an interface member of the
// instance and a body field: inwards for what the member takes, outwards
// for what the body field sends.
// The instance is the null end (see proto_instance).
void connect(const field_decl& outside, const node_ptr& target, const field_decl& inside,
             std::vector<route>& routes) {
    if (takes_events(outside.access) && takes_events(inside.access))
        routes.push_back({nullptr, outside.name, target, inside.name});
    if (sends_events(inside.access) && sends_events(outside.access))
        routes.push_back({target, inside.name, nullptr, outside.name});
}

}  // namespace

expansion expand(const proto_definition& def, const std::shared_ptr<proto_instance>& instance,
                 const std::vector<is_entry>& instance_is, std::size_t& budget, int depth,
                 int max_depth) {
    expansion out;
    copier c(budget, max_depth);
    for (const node_ptr& n : def.body) out.nodes.push_back(c.copy(n, depth));
    std::vector<node_ptr> inner;
    for (const node_ptr& i : def.instances)
        if (node_ptr copied = c.copy(i, depth)) inner.push_back(std::move(copied));

    instance->first = out.nodes.front();
    instance->parts.assign(out.nodes.begin() + 1, out.nodes.end());
    instance->parts.insert(instance->parts.end(), inner.begin(), inner.end());
    instance->routes = c.copy_routes(def.routes, depth);
    instance->scripts.assign(c.scripts().begin(), c.scripts().end());

    // Nodes given in the instance are shared as the instance gave them;
    // default nodes are copied so that two instances never share one. The
    // instance and every body field mapped to the member get the same.
    const std::size_t members = def.interface->fields.size();
    for (std::size_t i = 0; i < members; ++i) {
        const field_decl& d = def.interface->fields[i];
        const field_data& given = instance->value(static_cast<int>(i));
        if (carries_value(d.access) && holds_nodes(given) && same_nodes(given, d.default_value)) {
            copier defaults(budget, max_depth);
            instance->set(static_cast<int>(i), defaults.copy_value(given, depth + 1));
        }
    }

    for (const is_entry& e : def.is_entries) {
        node_ptr target = c.mapped(e.target);
        if (!target) continue;
        const int iface = def.interface->field_index(e.interface_field);
        if (iface < 0) continue;
        const field_decl& member = def.interface->fields[static_cast<std::size_t>(iface)];
        const field_decl& field = target->type().fields[static_cast<std::size_t>(e.field)];
        if (e.events) {
            c.charge(2);
            connect(member, target, field, instance->routes);
        }

        // An instance field that is itself IS-mapped hands its value on;
        // its events come through this instance's node.
        bool forwarded = false;
        for (const is_entry& outer : instance_is) {
            if (outer.field == iface) {
                out.forwarded.push_back({target, e.field, outer.interface_field, false});
                forwarded = true;
            }
        }
        if (forwarded) continue;
        if (!carries_value(field.access) || !carries_value(member.access)) continue;
        target->set(e.field, instance->value(iface));
        // What the instance wrote counts as written inside it as well.
        if (instance->written(iface)) target->mark_written(e.field);
    }

    out.nodes.front()->proto_instance(instance);
    return out;
}

}  // namespace zendra::vrml
