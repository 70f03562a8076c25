// A node that records every event routed to it, for tests of the event
// model: one eventIn of each field type, named after the type ("sfbool",
// "sffloat", ...), plus an eventOut "out" of type SFFloat it can be told to
// send. It also counts the ends of cascades it was told about.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "events/event_model.h"
#include "vrml/field_values.h"
#include "zendra/browser.h"
#include "zendra/scene.h"
#include "zendra/vrml_reader.h"

namespace zendra::test {

struct probe_event {
    std::string field;
    field_data value;
    double timestamp = 0.0;
};

class probe_behaviour : public events::behaviour {
public:
    std::vector<probe_event> events;
    std::vector<double> cascades_done;
    // Called from receive, for tests that send from inside the cascade.
    std::function<void(events::event_model&, node&, const probe_event&)> on_event;

    bool receive(events::event_model& m, node& self, int field, const field_data& value,
                 double timestamp) override {
        events.push_back({self.type().fields[static_cast<std::size_t>(field)].name, value, timestamp});
        if (on_event) on_event(m, self, events.back());
        return true;
    }
    void cascade_done(events::event_model&, node&, double timestamp) override {
        cascades_done.push_back(timestamp);
    }

    // The values received on `field`, in order, as T.
    template <class T>
    std::vector<T> values(const std::string& field) const {
        std::vector<T> out;
        for (const probe_event& e : events)
            if (e.field == field)
                if (const T* v = std::get_if<T>(&e.value)) out.push_back(*v);
        return out;
    }
    template <class T>
    T last(const std::string& field, T fallback = T()) const {
        const std::vector<T> v = values<T>(field);
        return v.empty() ? fallback : v.back();
    }
};

inline std::shared_ptr<const node_type> probe_type() {
    static const std::shared_ptr<const node_type> t = [] {
        auto type = std::make_shared<node_type>();
        type->name = "Probe";
        for (int i = 0; i <= static_cast<int>(field_type::mfvec3f); ++i) {
            const auto ft = static_cast<field_type>(i);
            std::string name = vrml::field_type_name(ft);
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            type->fields.push_back({name, ft, field_access::event_in, blank_value(ft)});
        }
        type->fields.push_back({"out", field_type::sffloat, field_access::event_out, 0.0f});
        return type;
    }();
    return t;
}

// A world read from text (header added), shown by a browser, with probes
// that can be routed from its nodes.
struct event_world {
    std::shared_ptr<scene> world;
    browser b;
    std::vector<std::string> messages;

    explicit event_world(const std::string& body) {
        b.on_diagnostic([this](const std::string& m) { messages.push_back(m); });
        const read_result r = read_vrml_string("#VRML V2.0 utf8\n" + body, "events.wrl");
        for (const diagnostic& d : r.diagnostics) messages.push_back(d.to_string());
        world = r.scene;
        if (world) b.set_scene(world);
    }
    events::event_model& model() { return b.event_model(); }
    node& named(const std::string& name) { return *world->named.at(name); }
    node_ptr named_ptr(const std::string& name) { return world->named.at(name); }

    // A probe routed from `from.event_out` into its eventIn of that type.
    std::shared_ptr<probe_behaviour> probe(const std::string& from, const std::string& event_out) {
        auto p = std::make_shared<probe_behaviour>();
        node_ptr n = make_node(probe_type());
        model().attach(n, p);
        const node_ptr src = named_ptr(from);
        const int out = events::event_model::output_index(*src, event_out);
        std::string name = out < 0 ? "" : vrml::field_type_name(src->type().fields[std::size_t(out)].type);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string why;
        if (!model().add_route(src, event_out, n, name, &why)) messages.push_back(why);
        probes.push_back(n);
        return p;
    }
    bool said(const std::string& part) const {
        for (const std::string& m : messages)
            if (m.find(part) != std::string::npos) return true;
        return false;
    }

    std::vector<node_ptr> probes;
};

}  // namespace zendra::test
