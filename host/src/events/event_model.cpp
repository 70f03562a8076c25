#include "events/event_model.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <type_traits>
#include <unordered_set>
#include <variant>

#include "events/builtin_behaviours.h"
#include "events/node_events.h"
#include "vrml/field_values.h"
#include "vrml/routes.h"

namespace zendra::events {

namespace {

// Deliveries at once nested in each other before the rest wait in the queue.
constexpr int max_immediate_depth = 16;

// A function-local static is built at the first call, so add_default_factory also works from
// another file's static initializers.
std::vector<behaviour_factory>& default_factories() {
    static std::vector<behaviour_factory> factories;
    return factories;
}

// Every node below `stack`'s nodes, each once.
// In file order (each node before the nodes below it, siblings in turn).
std::vector<node_ptr> nodes_below(std::vector<node_ptr> stack) {
    std::vector<node_ptr> out;
    std::unordered_set<const node*> seen;
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        node_ptr n = std::move(stack.back());
        stack.pop_back();
        if (!n || !seen.insert(n.get()).second) continue;
        // A PROTO instance lives beside the node that stands for it, and
        // keeps the rest of its body.
        if (node_ptr instance = n->proto_instance()) stack.push_back(std::move(instance));
        if (const auto* instance = vrml::as_instance(*n)) {
            stack.push_back(instance->first.lock());
            stack.insert(stack.end(), instance->parts.begin(), instance->parts.end());
        }
        const std::size_t count = n->type().fields.size();
        const std::size_t first = stack.size();
        for (std::size_t i = 0; i < count; ++i) {
            const field_data& v = n->value(static_cast<int>(i));
            if (const node_ptr* p = std::get_if<node_ptr>(&v)) stack.push_back(*p);
            else if (const auto* many = std::get_if<std::vector<node_ptr>>(&v))
                stack.insert(stack.end(), many->begin(), many->end());
        }
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
        out.push_back(std::move(n));
    }
    return out;
}

// Every node a scene holds: the graph below its roots, its PROTO instances
// with their bodies, and the ends of its routes.
std::vector<node_ptr> scene_nodes(const scene& s) {
    std::vector<node_ptr> stack(s.roots.begin(), s.roots.end());
    stack.insert(stack.end(), s.instances.begin(), s.instances.end());
    for (const route& r : s.routes) {
        stack.push_back(r.from);
        stack.push_back(r.to);
    }
    return nodes_below(std::move(stack));
}

int field_of(const node& n, std::string_view name, bool output) {
    // route_ends only reads the node; the shared_ptr it takes is not kept.
    node_ptr alias(node_ptr(), const_cast<node*>(&n));
    const auto ends = vrml::route_ends(alias, std::string(name), output);
    return ends.empty() ? -1 : n.type().field_index(ends.front().field);
}

bool valid_field(const node& n, int field) {
    return field >= 0 && static_cast<std::size_t>(field) < n.type().fields.size();
}

// A value as field_data or as one of its alternatives: which alternative,
// the value as field_data, and storing it on a node. The alternative is
// stored as itself, without the variant's general assignment.
template <class T, class... Ts>
constexpr std::size_t index_among(const std::variant<Ts...>*) {
    // The pointer argument only serves to deduce the alternatives. Among bool, float and double, T
    // = float gives 1; a type not listed gives the count, 3, which alternative turns into a
    // compile error.
    constexpr bool same[] = {std::is_same_v<T, Ts>...};
    for (std::size_t i = 0; i < sizeof...(Ts); ++i)
        if (same[i]) return i;
    return sizeof...(Ts);
}

std::size_t alternative(const field_data& v) { return v.index(); }
template <class T>
constexpr std::size_t alternative(const T&) {
    constexpr std::size_t i = index_among<T>(static_cast<const field_data*>(nullptr));
    static_assert(i < std::variant_size_v<field_data>, "not a field type");
    return i;
}

const field_data& as_field(const field_data& v) { return v; }
template <class T>
field_data as_field(const T& v) { return field_data(std::in_place_type<T>, v); }

field_data to_field(field_data&& v) { return std::move(v); }
field_data to_field(const field_data& v) { return v; }
template <class T>
field_data to_field(const T& v) { return as_field(v); }

bool set_field(node& n, int field, field_data*, const field_data& v) { return n.set(field, v); }
template <class T>
bool set_field(node& n, int, field_data* slot, const T& v) {
    // A slot that holds another alternative than T is left alone, and false keeps default_receive
    // from sending the event on.
    T* to = std::get_if<T>(slot);
    if (!to) return false;
    *to = v;
    n.touch();
    return true;
}

void store_field(node& n, int field, field_data*, const field_data& v) { n.store_output(field, v); }
template <class T>
void store_field(node&, int, field_data* slot, const T& v) {
    if (T* to = std::get_if<T>(slot)) *to = v;
}

}  // namespace

behaviour::~behaviour() = default;
void behaviour::initialize(event_model&, node&, double) {}
double behaviour::tick(event_model&, node&, double) { return never; }
void behaviour::cascade_done(event_model&, node&, double) {}

void add_default_factory(behaviour_factory f) { default_factories().push_back(std::move(f)); }

namespace {
std::uint64_t next_serial() {
    static std::uint64_t serial = 0;
    return ++serial;
}
}  // namespace

event_model::event_model() : serial_(next_serial()) {}
event_model::~event_model() = default;

void event_model::set_diagnostics(std::function<void(const std::string&)> sink) {
    diagnostics_ = std::move(sink);
    diagnostics_set_ = true;
}

void event_model::warn(const std::string& message) {
    // An empty sink, once given, silences the messages.
    if (diagnostics_) diagnostics_(message);
    else if (!diagnostics_set_) std::clog << "zendra: " << message << '\n';
}

void event_model::add_factory(behaviour_factory f) { factories_.push_back(std::move(f)); }

void event_model::load(const std::shared_ptr<scene>& s) {
    // Behaviours of nodes that go on into the new world (content a script
    // made, handed to replaceWorld) go on with them, not initialized
    // again; the others are shut down as they go.
    std::unordered_map<const node*, behaviour_entry> old;
    old.swap(behaviours_);
    // The old world lives until the new one is taken: a world made anew
    // from its nodes (replaceWorld) finds its PROTO instances through them.
    const std::vector<node_ptr> previous = std::move(kept_);
    const std::shared_ptr<scene> previous_scene = scene_;
    // A carried clock keeps asking for its ticks.
    const std::vector<ticking> previous_ticking = std::move(ticking_);
    routes_.clear();
    kept_.clear();
    instances_.clear();
    retired_.clear();
    made_order_.clear();
    route_count_ = 0;
    ++version_;
    ticking_.clear();
    queue_.clear();
    received_.clear();
    growth_.clear();
    serial_ = next_serial();
    started_ = false;
    scene_ = s;
    if (s) {
        for (const route& r : s->routes) {
            if (!r.from || !r.to) continue;
            const int from = r.from->type().field_index(r.from_field);
            const int to = r.to->type().field_index(r.to_field);
            add_route(r.from, from, r.to, to);
        }
        kept_.clear();  // the scene keeps its own route ends alive
        for (const node_ptr& n : scene_nodes(*s)) {
            if (take_instance(n)) continue;
            auto carried = old.find(n.get());
            if (carried == old.end()) {
                make_behaviour(n);
                continue;
            }
            behaviours_.insert(old.extract(carried));
            made_order_.push_back(n.get());  // started_ is false here
        }
        for (const ticking& t : previous_ticking)
            if (behaviours_.count(t.n)) ticking_.push_back({t.n, -never});
    }
    old.clear();
}

bool event_model::take_instance(const node_ptr& n) {
    const auto* instance = vrml::as_instance(*n);
    if (!instance) return false;
    // Kept here: the nodes standing for instances hold them only weakly
    // (an instance's body holds those nodes), and a world made anew from
    // nodes (replaceWorld) has no list of them.
    if (!instances_.insert(n.get()).second) return true;
    kept_.push_back(n);
    for (const route& r : instance->routes) {
        const node_ptr from = instance->end(r.from, n), to = instance->end(r.to, n);
        add_route(from, from->type().field_index(r.from_field), to, to->type().field_index(r.to_field));
    }
    return true;
}

behaviour* event_model::make_behaviour(const node_ptr& n) {
    behaviour_ptr b = builtin_behaviour(*n);
    for (const auto& f : default_factories())
        if (!b) b = f(*n);
    for (const auto& f : factories_)
        if (!b) b = f(*n);
    if (!b) return nullptr;
    behaviour* raw = b.get();
    behaviours_[n.get()] = {n, std::move(b)};
    if (!started_) made_order_.push_back(n.get());
    ++version_;
    return raw;
}

void event_model::initialize(behaviour& b, node& n) {
    if (b.initialized_) return;
    b.initialized_ = true;
    b.initialize(*this, n, now_);
}

void event_model::adopt(const node_ptr& n) {
    if (!n) return;
    // Every new behaviour is made before any is initialized, and all of
    // them within one cascade: what one sends in initialize reaches the
    // others once they are all ready.
    std::vector<std::pair<node*, behaviour*>> made;
    for (const node_ptr& m : nodes_below({n})) {
        if (take_instance(m) || behaviours_.count(m.get())) continue;
        if (behaviour* b = make_behaviour(m)) made.emplace_back(m.get(), b);
    }
    if (!started_ || made.empty()) return;
    begin(now_);
    for (auto& [m, b] : made) initialize(*b, *m);
    finish();
}

void event_model::attach(const node_ptr& n, behaviour_ptr b) {
    if (!n) return;
    ++version_;
    auto it = behaviours_.find(n.get());
    // A behaviour replaced while the cascade runs may be running itself.
    if (it != behaviours_.end() && depth_ > 0) retired_.push_back(it->second.b);
    if (!b) {
        if (it != behaviours_.end()) behaviours_.erase(it);
        return;
    }
    behaviour* raw = b.get();
    if (it == behaviours_.end() && !started_) made_order_.push_back(n.get());
    behaviours_[n.get()] = {n, std::move(b)};
    if (!started_) return;
    begin(now_);
    initialize(*raw, *n);
    finish();
}

behaviour* event_model::behaviour_of(const node& n) const {
    auto it = behaviours_.find(&n);
    return it == behaviours_.end() ? nullptr : it->second.b.get();
}

int event_model::output_index(const node& n, std::string_view name) {
    return field_of(n, name, true);
}

int event_model::input_index(const node& n, std::string_view name) {
    return field_of(n, name, false);
}

bool event_model::add_route(const node_ptr& from, std::string_view event_out, const node_ptr& to,
                            std::string_view event_in, std::string* why) {
    if (!from || !to) {
        if (why) *why = "route to or from no node";
        return false;
    }
    const int out = output_index(*from, event_out);
    const int in = input_index(*to, event_in);
    if (out < 0 || in < 0) {
        if (why)
            *why = out < 0 ? from->type().name + " has no eventOut '" + std::string(event_out) + "'"
                           : to->type().name + " has no eventIn '" + std::string(event_in) + "'";
        return false;
    }
    return add_route(from, out, to, in, why);
}

bool event_model::add_route(const node_ptr& from, int event_out, const node_ptr& to, int event_in,
                            std::string* why) {
    if (!from || !to || !valid_field(*from, event_out) || !valid_field(*to, event_in)) {
        if (why) *why = "route between unknown fields";
        return false;
    }
    const field_decl& a = from->type().fields[static_cast<std::size_t>(event_out)];
    const field_decl& b = to->type().fields[static_cast<std::size_t>(event_in)];
    // An IS connection also leads from an instance's eventIn into its body
    // and from its body to an instance's eventOut.
    const bool sends = a.access == field_access::event_out || a.access == field_access::exposed_field ||
                       (a.access == field_access::event_in && vrml::as_instance(*from));
    const bool takes = b.access == field_access::event_in || b.access == field_access::exposed_field ||
                       (b.access == field_access::event_out && vrml::as_instance(*to));
    if (!sends || !takes || a.type != b.type) {
        if (why)
            *why = !sends  ? a.name + " sends no events"
                   : !takes ? b.name + " takes no events"
                            : std::string("route from ") + vrml::field_type_name(a.type) + " to " +
                                  vrml::field_type_name(b.type);
        return false;
    }
    auto [it, made] = routes_.try_emplace({from.get(), event_out});
    if (made) ++version_;  // targets that found no routes here are stale
    target_list& targets = it->second.targets;
    // The same ROUTE twice is one route.
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (targets[i].n == to.get() && targets[i].field == event_in) return true;
    target t;
    t.n = to.get();
    t.field = event_in;
    targets.push_back(t);
    ++route_count_;
    kept_.push_back(from);
    kept_.push_back(to);
    return true;
}

// An unknown name gives -1, which no stored route has, so nothing is removed. The slot stays in
// routes_ even without targets, because queued events, other targets and outputs may hold its
// address.
void event_model::remove_route(const node& from, std::string_view event_out, const node& to,
                               std::string_view event_in) {
    const int out = output_index(from, event_out);
    const int in = input_index(to, event_in);
    auto it = routes_.find({const_cast<node*>(&from), out});
    if (it == routes_.end()) return;
    route_count_ -= it->second.targets.remove(&to, in);
}

std::size_t event_model::target_list::remove(const node* n, int field) {
    std::vector<target> kept;
    for (std::size_t i = 0; i < count_; ++i) {
        const target& t = (*this)[i];
        if (t.n != n || t.field != field) kept.push_back(t);
    }
    const std::size_t removed = count_ - kept.size();
    *this = target_list();
    for (const target& t : kept) push_back(t);
    return removed;
}

// Gives a pointer into the node, or null for an unknown name, an eventIn or an eventOut. The exact
// name is tried first, so a field really named "x_changed" is not taken for x.
const field_data* event_model::read(const node& n, std::string_view field) {
    const int i = n.type().field_index(field);
    if (i < 0) {
        // "x_changed" reads exposedField x.
        const int out = output_index(n, field);
        if (out < 0) return nullptr;
        return n.type().fields[static_cast<std::size_t>(out)].access == field_access::exposed_field
                   ? &n.value(out)
                   : nullptr;
    }
    const field_access a = n.type().fields[static_cast<std::size_t>(i)].access;
    if (a == field_access::event_in || a == field_access::event_out) return nullptr;
    return &n.value(i);
}

void event_model::start(double now) {
    started_ = true;
    set_now(std::isfinite(now) ? now : 0.0);
    // All at once, in one cascade, in the order the behaviours were made
    // (the scene's order): events sent from initialize wait until every
    // behaviour is ready, then go in the order they were sent. A behaviour
    // may attach others while it initializes: iterate a copy.
    const std::vector<node*> order = made_order_;
    begin(now_);
    for (node* n : order) {
        auto it = behaviours_.find(n);
        if (it == behaviours_.end()) continue;
        const behaviour_ptr b = it->second.b;  // alive even if replaced meanwhile
        initialize(*b, *n);
    }
    finish();
}

// An unchanged time keeps the stamp, so a second cascade at that time cannot send again from an
// output that already sent.
void event_model::set_now(double t) {
    if (t == now_) return;
    now_ = t;
    ++stamp_;
}

void event_model::begin(double timestamp) {
    if (depth_++ > 0) return;
    ++cascade_;
    // An eventOut sends once per cascade: that ends loops; a later cascade
    // at the same timestamp (the first frame after initialize, a pointer
    // event between frames) sends again, and the last event sent to a
    // field is the one it keeps.
    ++stamp_;
    if (!started_) {
        // Before the clock starts (a new scene's first bindings) events
        // carry their own timestamps and leave the clock unset: the first
        // advance says when the world begins.
        prestart_ = true;
        set_now(std::isfinite(timestamp) ? timestamp : 0.0);
    } else if (std::isfinite(timestamp) && timestamp > now_) {
        set_now(timestamp);
    }
    delivered_ = 0;
    cut_short_ = false;
}

// Only the outermost call drains the queue. depth_ stays at 1 meanwhile, so what behaviours send
// or post from here joins this cascade instead of opening another.
void event_model::finish() {
    if (depth_ > 1) {
        --depth_;
        return;
    }
    for (;;) {
        while (!queue_.empty()) {
            pending p = std::move(queue_.front());
            queue_.pop_front();
            // An event from post names its receiver and has no slot; no route caches that target,
            // so it is resolved afresh.
            if (!p.slot) {
                target t;
                t.n = p.n;
                t.field = p.field;
                resolve(t);
                deliver(t, p.value);
                continue;
            }
            deliver_all(*p.slot, p.value);
        }
        if (received_.empty()) break;
        std::vector<std::pair<node*, behaviour*>> told;
        // cascade_done may send events that reach further behaviours, so the list is emptied
        // before the calls and the loop runs again. told_in_ keeps a behaviour from being listed
        // twice in one cascade.
        told.swap(received_);
        for (const auto& [n, b] : told) b->cascade_done(*this, *n, now_);
        if (queue_.empty() && received_.empty()) break;
    }
    depth_ = 0;
    retired_.clear();
    if (prestart_) {
        prestart_ = false;
        set_now(0.0);
    }
}

void event_model::deliver_all(out_slot& slot, const field_data& value) {
    // By index, a copy of each target: a behaviour may add or remove routes
    // while it receives.
    for (std::size_t i = 0; i < slot.targets.size(); ++i) {
        target& t = slot.targets[i];
        if (t.resolved_at != version_) resolve(t);
        const target copy = t;
        deliver(copy, value);
    }
}

event_model::out_slot* event_model::slot_of(const node& n, int field) {
    auto it = routes_.find({const_cast<node*>(&n), field});
    return it == routes_.end() ? nullptr : &it->second;
}

void event_model::resolve(target& t) {
    auto b = behaviours_.find(t.n);
    t.b = b == behaviours_.end() ? nullptr : b->second.b.get();
    t.access = t.n->type().fields[static_cast<std::size_t>(t.field)].access;
    // Only an instance's eventIns lead on, into its body.
    t.forward = t.access == field_access::exposed_field || t.access == field_access::event_in
                    ? slot_of(*t.n, t.field)
                    : nullptr;
    t.slot = t.n->storage(t.field);
    t.resolved_at = version_;
}

// Counts immediate and queued deliveries against one limit: with a limit of 3, the fourth is
// refused and cuts the cascade short. Further calls are refused until begin clears the flag.
inline bool event_model::admit() {
    if (cut_short_) return false;
    if (++delivered_ > cascade_limit_) {
        cut_short();
        return false;
    }
    activity_ = true;
    return true;
}

// Only the queue is dropped: fields already set stay set, and finish still calls cascade_done on
// the behaviours in received_.
void event_model::cut_short() {
    cut_short_ = true;
    queue_.clear();
    warn("events at time " + std::to_string(now_) + " did not settle after " +
         std::to_string(cascade_limit_) + " events; the rest were dropped");
}

// The behaviour comes first; true from receive means the event is dealt with, false lets
// default_receive act on it. `t` must not lie in a slot's list, which receive may change.
inline void event_model::deliver(const target& t, const field_data& value) {
    if (!admit()) return;
    if (behaviour* b = t.b) {
        if (b->hears_cascade_end_ && b->told_in_ != cascade_) {
            b->told_in_ = cascade_;
            received_.emplace_back(t.n, b);
        }
        if (b->receive(*this, *t.n, t.field, value, now_)) return;
    }
    default_receive(t, value);
}

template <class Value>
inline void event_model::deliver_plain(out_slot& slot, const Value& value) {
    // As deliver_all; a target may have gained a behaviour on the way.
    for (std::size_t i = 0; i < slot.targets.size(); ++i) {
        target& t = slot.targets[i];
        if (t.resolved_at != version_) resolve(t);
        if (!t.b && !t.forward && t.access == field_access::exposed_field) {
            // The common end of an animation: a field that sends nothing on.
            if (!admit()) return;
            set_field(*t.n, t.field, t.slot, value);
            continue;
        }
        deliver_other(t, value);
    }
}

// The helpers below are kept out of line (noinline) so that the common
// path around them stays small: what they need is set up only when they run.
template <class Value>
[[gnu::noinline]] void event_model::deliver_other(const target& t, const Value& value) {
    // A copy: a behaviour, or an eventIn such as addChildren, may change
    // the routes and so move the target.
    const target copy = t;
    // deliver calls admit itself, so only the other branch does so here; otherwise one event would
    // count twice against the limit.
    if (copy.b) deliver(copy, as_field(value));
    else if (admit()) default_receive(copy, value);
}

template <class Value>
inline void event_model::default_receive(const target& t, const Value& value) {
    node& to = *t.n;
    if (t.access == field_access::exposed_field) {
        if (!set_field(to, t.field, t.slot, value)) return;
        // An exposedField sends what it took on, once per timestamp; with no
        // routes onward there is nobody to tell.
        if (t.forward) queue_send(t.forward, to, t.field, value);
        return;
    }
    if (t.access == field_access::event_in && !t.forward) receive_event_in(*this, to, t.field, as_field(value));
    else if (t.access != field_access::field) pass_on(t, as_field(value));
}

// Out of line: only PROTO instances' IS connections come here.
[[gnu::noinline]] void event_model::pass_on(const target& t, const field_data& value) {
    // An instance's eventIn leads into its body; its eventOut, reached from
    // the body, sends the event on.
    if (t.access == field_access::event_in) queue_send(t.forward, *t.n, t.field, value);
    else if (t.access == field_access::event_out) send(*t.n, t.field, value);
}

// plain means that no target has a behaviour. It is a hint: a route added to the slot later does
// not reset it, and deliver_plain checks each target again.
void event_model::refresh_plain(out_slot& slot) {
    slot.plain = true;
    for (std::size_t i = 0; i < slot.targets.size(); ++i) {
        target& t = slot.targets[i];
        if (t.resolved_at != version_) resolve(t);
        slot.plain = slot.plain && !t.b;
    }
    slot.plain_at = version_;
}

// Lets one event per output and timestamp through, which is what ends route loops. With x routed
// to y and y to x, x sends, y is set and sends, x is set, and its second send returns false.
template <class Value>
inline bool event_model::queue_send(out_slot* slot, node& from, int event_out, Value&& value) {
    if (slot->sent_in == stamp_) return false;
    // Marked before delivery, or a loop through plain fields would come back and find the slot
    // unmarked.
    slot->sent_in = stamp_;
    if (slot->plain_at != version_) refresh_plain(*slot);
    // Into plain fields the event goes at once (the order of events within
    // a timestamp is free); a chain of them only so deep, then the queue.
    if (slot->plain && immediate_depth_ < max_immediate_depth) {
        // Starting from depth 0, a long chain of plain fields nests 16 sends; the 17th is queued,
        // which bounds the use of the call stack.
        ++immediate_depth_;
        deliver_plain(*slot, value);
        --immediate_depth_;
        return true;
    }
    enqueue(slot, from, event_out, std::forward<Value>(value));
    return true;
}

// A queued event can outlive the sender's value, so the entry owns its own: moved in here, copied
// by the overload below.
void event_model::enqueue(out_slot* slot, node& from, int event_out, field_data&& value) {
    queue_.push_back({slot, &from, event_out, std::move(value)});
}

template <class Value>
[[gnu::noinline]] void event_model::enqueue(out_slot* slot, node& from, int event_out, const Value& value) {
    queue_.push_back({slot, &from, event_out, to_field(value)});
}

bool event_model::send(node& from, int event_out, field_data value) {
    if (!valid_field(from, event_out)) return false;
    const field_decl& d = from.type().fields[static_cast<std::size_t>(event_out)];
    if (d.type != type_of(value)) return false;
    if (d.access != field_access::event_out && d.access != field_access::exposed_field) return false;
    if (depth_ == 0) return inject(from, event_out, std::move(value), now_);
    out_slot* slot = slot_of(from, event_out);
    if (slot && slot->sent_in == stamp_) return keep_last(*slot, value);
    if (!slot) {
        if (unrouted_stamp_ != stamp_) {
            unrouted_sent_.clear();
            unrouted_stamp_ = stamp_;
        }
        if (!unrouted_sent_.insert({&from, event_out}).second) return false;
    }
    // The last value an eventOut sent stays readable on the node.
    if (d.access == field_access::event_out) from.store_output(event_out, value);
    return !slot || queue_send(slot, from, event_out, std::move(value));
}

// Prepares a handle that spares repeated sends the checks and the lookup. It holds addresses in
// the node, which has to outlive it; sends through the handle of an unknown field return false.
event_model::output event_model::output_of(node& from, int event_out) const {
    output o;
    if (!valid_field(from, event_out)) return o;
    const field_decl& d = from.type().fields[static_cast<std::size_t>(event_out)];
    o.n_ = &from;
    o.field_ = event_out;
    // send_through compares this with the index of the value's alternative, so the field types
    // must be in the same order as field_data's alternatives.
    o.type_ = static_cast<std::size_t>(d.type);
    if (d.access == field_access::event_out) o.stored_ = from.storage(event_out);
    return o;
}

template <class Value>
inline bool event_model::send_through(output& out, Value&& value) {
    if (depth_ == 0 || !out.slot_ || out.version_ != version_ || alternative(value) != out.type_)
        return send_again(out, std::forward<Value>(value));
    if (out.slot_->sent_in == stamp_) return keep_last(*out.slot_, value);
    // The last value an eventOut sent stays readable on the node.
    if (out.stored_) store_field(*out.n_, out.field_, out.stored_, value);
    return queue_send(out.slot_, *out.n_, out.field_, std::forward<Value>(value));
}

template <class Value>
[[gnu::noinline]] bool event_model::send_again(output& out, Value&& value) {
    if (!out.n_) return false;
    // Outside a cascade, the first send, or routes changed: the full path,
    // and look again.
    if (depth_ > 0) {
        out.slot_ = slot_of(*out.n_, out.field_);
        out.version_ = version_;
    }
    return send(*out.n_, out.field_, to_field(std::forward<Value>(value)));
}

// An eventOut sent again in the same cascade: the loop it may close ends
// here (nothing is sent on, no behaviour hears it again), but the fields it
// leads to keep this last value.
template <class Value>
[[gnu::noinline]] bool event_model::keep_last(out_slot& slot, const Value& value) {
    for (std::size_t i = 0; i < slot.targets.size(); ++i) {
        target& t = slot.targets[i];
        if (t.resolved_at != version_) resolve(t);
        if (t.b || t.access != field_access::exposed_field) continue;
        if (!admit()) return false;
        set_field(*t.n, t.field, t.slot, value);
    }
    return false;
}

bool event_model::send(output& out, const field_data& value) { return send_through(out, value); }

bool event_model::send(output& out, field_data&& value) {
    return send_through(out, std::move(value));
}

// The body is visible only in this file, so a caller elsewhere can link only to the types listed
// below; a further type needs its own line.
template <class Value>
bool event_model::send_value(output& out, const Value& value) {
    return send_through(out, value);
}

// The alternatives that senders send as they are.
template bool event_model::send_value(output&, const bool&);
template bool event_model::send_value(output&, const color&);
template bool event_model::send_value(output&, const float&);
template bool event_model::send_value(output&, const std::int32_t&);
template bool event_model::send_value(output&, const rotation&);
template bool event_model::send_value(output&, const double&);
template bool event_model::send_value(output&, const vec2f&);
template bool event_model::send_value(output&, const vec3f&);
template bool event_model::send_value(output&, const std::vector<vec3f>&);

bool event_model::send(node& from, std::string_view event_out, field_data value) {
    return send(from, output_index(from, event_out), std::move(value));
}

// begin comes before the checks in send, so even a refused event can move the time forward. Inside
// a running cascade `timestamp` is ignored.
bool event_model::inject(node& from, int event_out, field_data value, double timestamp) {
    begin(timestamp);
    const bool sent = depth_ > 0 && send(from, event_out, std::move(value));
    finish();
    return sent;
}

bool event_model::inject(node& from, std::string_view event_out, field_data value,
                         double timestamp) {
    return inject(from, output_index(from, event_out), std::move(value), timestamp);
}

void event_model::run_at(double timestamp, const std::function<void()>& sends) {
    begin(timestamp);
    if (sends) sends();
    finish();
}

// Feeds an input directly, without a sending output, so the limit of one event per timestamp does
// not apply to it. Inside a running cascade, true comes back before the delivery, which waits for
// the outermost finish.
bool event_model::post(node& to, int event_in, field_data value) {
    if (!valid_field(to, event_in)) return false;
    const field_decl& d = to.type().fields[static_cast<std::size_t>(event_in)];
    if (d.type != type_of(value)) return false;
    if (d.access != field_access::event_in && d.access != field_access::exposed_field) return false;
    begin(now_);
    queue_.push_back({nullptr, &to, event_in, std::move(value)});
    finish();
    return true;
}

bool event_model::post(node& to, std::string_view event_in, field_data value) {
    return post(to, input_index(to, event_in), std::move(value));
}

// Keeps one entry per node, due at once. A request made during the node's own tick is overwritten
// by the time that tick returns.
void event_model::request_ticks(node& n) {
    for (ticking& t : ticking_)
        if (t.n == &n) {
            t.next = now_;
            return;
        }
    ticking_.push_back({&n, now_});
}

// Starts the clock if needed, ticks the nodes that are due and lets their events settle, with the
// ticks in one cascade. NaN is ignored, and an earlier time than now_ ticks at now_.
void event_model::advance(double now) {
    if (std::isnan(now)) return;
    if (!started_) start(now);
    begin(now);
    // By index: a tick may ask for ticks of another node.
    for (std::size_t i = 0; i < ticking_.size(); ++i) {
        if (ticking_[i].next > now_) continue;
        node* n = ticking_[i].n;
        behaviour* b = behaviour_of(*n);  // kept alive by retired_ if replaced while it ticks
        const double next = b ? b->tick(*this, *n, now_) : never;
        // Indexed again, as the tick may have grown ticking_. NaN becomes never because NaN > now_
        // is false, and the node would tick at each advance.
        ticking_[i].next = std::isnan(next) ? never : next;
    }
    ticking_.erase(std::remove_if(ticking_.begin(), ticking_.end(),
                                  [](const ticking& t) { return t.next == never; }),
                   ticking_.end());
    finish();
}

// The wait until the next tick, at most `idle`. With now_ at 10, an entry for 12.5 and an idle of
// 5, the result is 2.5; an entry already due counts as running_delta.
double event_model::delta(double idle) const {
    double d = idle;
    for (const ticking& t : ticking_)
        d = std::min(d, t.next <= now_ ? running_delta : t.next - now_);
    return d;
}

// Reading clears the flag, so the result tells whether a delivery was admitted since the last
// call.
bool event_model::take_activity() {
    const bool a = activity_;
    activity_ = false;
    return a;
}

}  // namespace zendra::events
