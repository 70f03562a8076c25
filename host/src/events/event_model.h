// The event model: ROUTEs, the cascade of events at one timestamp, and the
// behaviours that give nodes a life of their own (TimeSensor, the
// interpolators, sensors, Script nodes).
//
// The browser owns one model (browser::event_model()); set_scene loads the
// scene into it and every browser::update(now) calls advance(now), which
// is when the clock moves. A world's clock starts at its first update.
//
// How an outside component (a Script node, a sensor) takes part:
//
// (a) Receiving events. Derive from `behaviour` and attach it to the node
//     (`attach`, or a factory given to `add_default_factory` for every
//     model, or to `add_factory` for one model, before set_scene, so that
//     every node of a type gets one when a scene is loaded). `initialize`
//     runs at the world's first update (or at attach, once the clock runs);
//     `receive` is called with the eventIn's field index, the value and
//     the event's timestamp, once per event that reaches the node, in the
//     order the cascade delivers them. Returning false from `receive`
//     leaves the event to the model's default (an exposedField stores and
//     sends on). The behaviour is destroyed when the next scene is loaded.
// (b) Sending. `send(node, eventOut, value)` sends an eventOut (or an
//     exposedField's _changed) of `node` into the running cascade with the
//     current timestamp (`now()`). Outside a cascade (a timer of one's
//     own, a pointer event) use `inject(node, eventOut, value, timestamp)`,
//     which runs the cascade at that timestamp to completion before it
//     returns. An eventOut sends at most once per cascade: a second send
//     in the same cascade reaches no behaviour and no further route (that
//     is how loops end), but the plain fields it leads to keep the last
//     value sent. Beyond
//     that, the order in which the events of one timestamp arrive is not
//     promised, except that a behaviour is never entered again from inside
//     its own receive: events for behaviours wait in the queue, events
//     into plain fields may be delivered at once. Nodes made at run time
//     get their behaviours through `adopt`.
// (c) The end of a batch. After the cascade at a timestamp has run to
//     completion, `cascade_done` is called on every behaviour that received
//     at least one event in it (in the order they first received one).
//     Events it sends from there start a further round at the same
//     timestamp, and so on until nothing more is sent.
// (d) Other nodes. `read(node, field)` gives the current value of any field
//     or exposedField (null for unknown names and for eventIns/eventOuts);
//     `post(node, eventIn, value)` delivers a value to an eventIn or
//     exposedField of any node within the running cascade (or, outside
//     one, in a cascade of its own at `now()`), type-checked; it is
//     processed in turn after the events already queued. Writing a field
//     directly (node::set) changes what is drawn but sends no event.
//     `add_route` / `remove_route` change the routes at run time.
// Time. `request_ticks(node)` asks for `behaviour::tick` on every
// `advance` (a sensor that watches the viewer asks once and keeps
// returning `now`); tick returns the next time it needs one (a time not
// after `now` means "every update", a later time "wake me then",
// +infinity "no more ticks"; request_ticks again to resume). Ticks run
// inside the cascade of their timestamp, so their sends are ordinary
// sends. `delta` tells the front end how long it may sleep.
//
// Field indices are indices into node.type().fields. Names given to the
// name-taking calls may use the "set_x" / "x_changed" forms of
// exposedFields. Everything runs on the one thread that drives the browser.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "events/runtime_growth.h"
#include "zendra/node.h"
#include "zendra/scene.h"

namespace zendra::events {

class event_model;

class behaviour {
public:
    virtual ~behaviour();

    // Once, when the model takes the node's scene or the behaviour is
    // attached; `now` is the model's time.
    virtual void initialize(event_model& model, node& self, double now);
    // An event reached eventIn or exposedField `field` of `self`. True when
    // the behaviour took it; false leaves it to the model's default: an
    // exposedField stores the value and sends it on, an eventIn of a
    // grouping or bindable node does what VRML97 says, any other is dropped.
    virtual bool receive(event_model& model, node& self, int field, const field_data& value,
                         double timestamp) = 0;
    // While ticks are requested: the clock reached `now`. Returns the next
    // time a tick is needed.
    virtual double tick(event_model& model, node& self, double now);
    // The cascade at `timestamp` has run to completion; see (c) above.
    virtual void cascade_done(event_model& model, node& self, double timestamp);

protected:
    // Cleared by behaviours with no use for cascade_done, which is then
    // not called (a cascade may reach thousands of interpolators).
    bool hears_cascade_end_ = true;

private:
    friend class event_model;
    std::uint64_t told_in_ = 0;  // the cascade it last received an event in
    bool initialized_ = false;   // initialize has run (a behaviour carried into a new world keeps it)
};

using behaviour_ptr = std::shared_ptr<behaviour>;
// Makes the behaviour of a node when a scene is taken; null for none.
using behaviour_factory = std::function<behaviour_ptr(node&)>;

// Adds a factory that every event model made from then on consults
// (after the built-in TimeSensor and interpolators, before its own).
void add_default_factory(behaviour_factory f);

inline constexpr double never = std::numeric_limits<double>::infinity();

class event_model {
    struct out_slot;  // where one eventOut's routes lead

public:
    // Events delivered in one cascade before it is cut short as a runaway,
    // unless set_cascade_limit says otherwise.
    static constexpr std::size_t max_cascade_events = 1000000;
    // A tick request of "every update" asks for updates this far apart.
    static constexpr double running_delta = 1.0 / 60.0;

    event_model();
    ~event_model();
    event_model(const event_model&) = delete;
    event_model& operator=(const event_model&) = delete;

    // Messages (a cut-short cascade, a bad route added at run time, a
    // behaviour's complaint about its node's fields); std::clog until set,
    // and an empty function silences them.
    void set_diagnostics(std::function<void(const std::string&)> sink);
    void set_cascade_limit(std::size_t events) { cascade_limit_ = events; }
    void warn(const std::string& message);

    // Takes a scene's routes and makes the behaviours of its nodes, which
    // are initialized at the first `advance` (the world's start time).
    // Null forgets everything.
    void load(const std::shared_ptr<scene>& s);
    void add_factory(behaviour_factory f);

    // Makes the behaviours of nodes that joined the world at run time (made
    // by a Script, added through addChildren, which does this itself): `n`
    // and every node below it that has none yet, initialized at now() when
    // the clock runs.
    void adopt(const node_ptr& n);
    // (a) Gives `n` a behaviour (replacing any), initialized at now() when
    // the clock has started, else at the first advance.
    void attach(const node_ptr& n, behaviour_ptr b);
    behaviour* behaviour_of(const node& n) const;

    // Routes at run time; false (and a message in `why`) when an end does
    // not exist or the types differ. Removing a route that does not exist
    // does nothing.
    bool add_route(const node_ptr& from, std::string_view event_out, const node_ptr& to,
                   std::string_view event_in, std::string* why = nullptr);
    bool add_route(const node_ptr& from, int event_out, const node_ptr& to, int event_in,
                   std::string* why = nullptr);
    void remove_route(const node& from, std::string_view event_out, const node& to,
                      std::string_view event_in);
    std::size_t route_count() const { return route_count_; }

    // (b) Sends within the running cascade; false when the eventOut already
    // sent at this timestamp, or the value does not fit the field.
    bool send(node& from, int event_out, field_data value);
    bool send(node& from, std::string_view event_out, field_data value);
    // A frequent sender's hold on one of its eventOuts: a send through it
    // skips looking up where the eventOut's routes lead.
    class output {
    public:
        output() = default;
        bool has_node() const { return n_ != nullptr; }

    private:
        friend class event_model;
        node* n_ = nullptr;
        int field_ = -1;
        std::size_t type_ = 0;            // the field's alternative of field_data
        field_data* stored_ = nullptr;    // an eventOut's last value, kept on the node
        out_slot* slot_ = nullptr;
        std::uint64_t version_ = 0;
    };
    output output_of(node& from, int event_out) const;
    bool send(output& out, const field_data& value);
    bool send(output& out, field_data&& value);
    // The same with a value of one of field_data's alternatives (float,
    // vec3f, rotation, ...): into fields that no behaviour watches it is
    // stored as it is, with no field_data made on the way.
    template <class Value>
    bool send_value(output& out, const Value& value);
    // Sends at `timestamp` from outside a cascade and runs it to completion
    // (inside one, the same as send).
    bool inject(node& from, int event_out, field_data value, double timestamp);
    bool inject(node& from, std::string_view event_out, field_data value, double timestamp);
    // Runs `sends` (calls of send and post) as one cascade at `timestamp`:
    // for an outside event that sets several eventOuts at once.
    void run_at(double timestamp, const std::function<void()>& sends);

    // (d) Reading and writing other nodes.
    static const field_data* read(const node& n, std::string_view field);
    bool post(node& to, int event_in, field_data value);
    bool post(node& to, std::string_view event_in, field_data value);

    // Time.
    void request_ticks(node& n);
    // Moves the clock to `now` (never backwards; NaN is ignored), ticks the
    // behaviours that asked, and runs the resulting cascade.
    void advance(double now);
    double now() const { return now_; }
    // Seconds the front end may wait before the next advance; `idle` when
    // no behaviour needs a tick sooner.
    double delta(double idle) const;
    bool cascading() const { return depth_ > 0; }

    // Binds or unbinds a bindable node that binds through the browser's
    // stacks rather than a set_bind listener of its own (Background, Fog);
    // false when nobody binds such nodes.
    using binder = std::function<bool(node&, bool bind, double timestamp)>;
    void set_binder(binder b) { binder_ = std::move(b); }
    bool bind(node& n, bool on) { return binder_ && binder_(n, on, now_); }

    // Tells worlds apart: a new one with every load, unique in the process.
    std::uint64_t serial() const { return serial_; }

    // What scripts have made of the world at run time (cleared by load).
    runtime_growth& growth() { return growth_; }

    // True once since the last call whenever an event was delivered.
    bool take_activity();

    // The field index of an eventOut (output) or eventIn named as in a
    // ROUTE; -1 when there is none.
    static int output_index(const node& n, std::string_view name);
    static int input_index(const node& n, std::string_view name);

private:
    struct endpoint {
        node* n = nullptr;
        int field = -1;
        bool operator==(const endpoint& o) const { return n == o.n && field == o.field; }
    };
    struct endpoint_hash {
        std::size_t operator()(const endpoint& e) const {
            return std::hash<const void*>()(e.n) * 31u + static_cast<std::size_t>(e.field);
        }
    };
    // A node with a behaviour is kept alive with it: a clock taken out of
    // the scene graph still ticks, and must not tick a freed node.
    struct behaviour_entry {
        node_ptr n;
        behaviour_ptr b;
    };
    // A route's far end, with what delivering there needs, looked up again
    // whenever routes or behaviours change (`resolved_at` is then stale).
    struct target {
        node* n = nullptr;
        int field = -1;
        std::uint64_t resolved_at = 0;
        behaviour* b = nullptr;       // kept alive by behaviours_ or retired_
        out_slot* forward = nullptr;  // an exposedField's own routes onward
        field_access access = field_access::field;  // of `field`, read once here
        field_data* slot = nullptr;   // where the node keeps `field`
    };
    // The first target held in place, the others in a vector: most
    // eventOuts have one route, and sending then reads no second block.
    class target_list {
    public:
        std::size_t size() const { return count_; }
        target& operator[](std::size_t i) { return i == 0 ? first_ : more_[i - 1]; }
        void push_back(const target& t) {
            if (count_ == 0) first_ = t;
            else more_.push_back(t);
            ++count_;
        }
        // Removes the targets at `n`'s `field`; how many there were.
        std::size_t remove(const node* n, int field);

    private:
        target first_;
        std::vector<target> more_;
        std::size_t count_ = 0;
    };
    struct out_slot {
        target_list targets;
        std::uint64_t sent_in = 0;  // the timestamp (serial) it last sent at
        // No target has a behaviour (as of `plain_at`): an event can be
        // delivered at once, since no behaviour can be entered again.
        bool plain = false;
        std::uint64_t plain_at = 0;
    };
    struct pending {
        out_slot* slot = nullptr;  // the routes of the eventOut sent; null for a post
        node* n = nullptr;         // the sender, or the post's receiver
        int field = -1;
        field_data value;
    };
    struct ticking {
        node* n = nullptr;
        double next = never;
    };

    void begin(double timestamp);
    void finish();
    void set_now(double t);
    out_slot* slot_of(const node& n, int field);
    void resolve(target& t);
    // Counts a delivery; false once the cascade has been cut short.
    bool admit();
    void cut_short();  // a runaway: the rest of the cascade is dropped
    void deliver(const target& t, const field_data& value);
    // Value: field_data, or one of its alternatives (see send_value).
    template <class Value>
    void deliver_plain(out_slot& slot, const Value& value);
    template <class Value>
    void deliver_other(const target& t, const Value& value);
    template <class Value>
    void default_receive(const target& t, const Value& value);
    void refresh_plain(out_slot& slot);
    // An event through a PROTO instance's IS connection.
    void pass_on(const target& t, const field_data& value);
    // Value is field_data, as a const or moving reference: copied only
    // when the event has to wait in the queue.
    template <class Value>
    bool queue_send(out_slot* slot, node& from, int event_out, Value&& value);
    void enqueue(out_slot* slot, node& from, int event_out, field_data&& value);
    template <class Value>
    void enqueue(out_slot* slot, node& from, int event_out, const Value& value);
    template <class Value>
    bool send_through(output& out, Value&& value);
    template <class Value>
    bool keep_last(out_slot& slot, const Value& value);
    template <class Value>
    bool send_again(output& out, Value&& value);
    void deliver_all(out_slot& slot, const field_data& value);
    behaviour* make_behaviour(const node_ptr& n);
    // A PROTO instance's node: kept, with its routes taken; false for
    // other nodes.
    bool take_instance(const node_ptr& n);
    void start(double now);
    void initialize(behaviour& b, node& n);

    std::function<void(const std::string&)> diagnostics_;
    bool diagnostics_set_ = false;
    binder binder_;
    std::shared_ptr<scene> scene_;
    std::vector<behaviour_factory> factories_;
    // Node-based maps: entries and slots keep their addresses as others
    // come and go, so targets and queued events may point at them.
    std::unordered_map<const node*, behaviour_entry> behaviours_;
    std::unordered_map<endpoint, out_slot, endpoint_hash> routes_;
    std::vector<node_ptr> kept_;            // the ends of routes added at run time, instances
    std::unordered_set<const node*> instances_;  // PROTO instances taken
    std::vector<behaviour_ptr> retired_;    // replaced while a cascade ran
    std::vector<node*> made_order_;         // nodes as their behaviours were made, for initialization
    std::size_t route_count_ = 0;
    std::uint64_t version_ = 1;             // moves when routes or behaviours change

    double now_ = 0.0;
    std::uint64_t stamp_ = 1;               // moves with every new timestamp
    std::uint64_t cascade_ = 0;             // counts cascades
    bool started_ = false;
    bool prestart_ = false;  // a cascade before the clock started
    int depth_ = 0;
    int immediate_depth_ = 0;  // deliveries at once nested in each other
    std::deque<pending> queue_;
    std::size_t delivered_ = 0;
    std::size_t cascade_limit_ = max_cascade_events;
    bool cut_short_ = false;
    std::vector<std::pair<node*, behaviour*>> received_;  // told at the end of the cascade
    // Sends at timestamp `unrouted_stamp_` of eventOuts no route leaves.
    std::unordered_set<endpoint, endpoint_hash> unrouted_sent_;
    std::uint64_t unrouted_stamp_ = 0;
    std::vector<ticking> ticking_;
    bool activity_ = false;
    runtime_growth growth_;
    std::uint64_t serial_ = 0;
};

}  // namespace zendra::events
