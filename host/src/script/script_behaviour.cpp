#include "script/script_behaviour.h"

#include <iostream>
#include <memory>

#include "events/builtin_behaviours.h"
#include "script/nodes_below.h"
#include "script/script.h"
#include "zendra/browser.h"
#include "zendra/viewer.h"
#include "zendra/vrml_reader.h"

namespace zendra::script {

namespace {

limits& configured_limits() {
    static limits l;
    return l;
}

bool is_script(const node& n) { return n.type().name == "Script"; }

// One Script node's life in the event model, and what its program reaches
// through the world interface: sends go into the running cascade, Browser
// calls to the browser. Replacing the world waits until the events have
// settled, since the script asking is still running.
class script_behaviour : public events::behaviour, public world {
public:
    explicit script_behaviour(browser& b) : browser_(b), limits_(configured_limits()) {}

    ~script_behaviour() override {
        // Unloaded: the program's last word. What it sends then goes
        // nowhere; the world it would reach is going.
        closing_ = true;
        if (program_) program_->shutdown(model_ ? model_->now() : 0.0);
    }

    void initialize(events::event_model& model, node& self, double now) override {
        model_ = &model;
        program_ = std::make_unique<instance>(self, *this, limits_);
        if (program_->load()) program_->initialize(now);
    }

    // Every event reaches the program at once, in the cascade that carries
    // it, which is what mustEvaluate TRUE asks for. FALSE only allows a
    // browser to hold events back until the script's eventOuts are needed;
    // holding none back is never wrong and keeps the timestamps exact, so
    // the field is read by no one.
    bool receive(events::event_model&, node&, int field, const field_data& value,
                 double timestamp) override {
        if (program_) program_->event_in(field, value, timestamp);
        return true;
    }

    void cascade_done(events::event_model&, node&, double timestamp) override {
        if (program_) program_->events_processed(timestamp);
    }

    // ---- world ---------------------------------------------------------

    void send(const node_ptr& to, int field, const field_data& value, double) override {
        if (closing_ || !model_ || !to) return;
        if (!model_->post(*to, field, value))
            program_->report("the event for '" + to->type().fields[std::size_t(field)].name + "' of " +
                             to->type().name + " was not delivered");
    }

    void emit(node& from, int field, const field_data& value, double) override {
        if (closing_ || !model_) return;
        model_->send(from, field, value);
    }

    void report(const std::string& message) override {
        if (closing_ || !model_) std::clog << "zendra: " << message << '\n';
        else model_->warn(message);
    }

    void print(const std::string& text) override { std::cout << text << std::flush; }

    std::string add_route(const route& r) override {
        std::string why;
        if (closing_ || !model_) return "the world is closing";
        model_->add_route(r.from, r.from_field, r.to, r.to_field, &why);
        return why;
    }

    std::string delete_route(const route& r) override {
        if (closing_ || !model_ || !r.from || !r.to) return {};
        model_->remove_route(*r.from, r.from_field, *r.to, r.to_field);
        return {};
    }

    void adopt(const scene& made) override {
        if (closing_ || !model_) return;
        // Routes first: what the new scripts send from initialize goes along them.
        for (const route& r : made.routes) model_->add_route(r.from, r.from_field, r.to, r.to_field);
        // Its PROTO instances: their IS connections, routes and further nodes.
        for (const node_ptr& n : made.instances) model_->adopt(n);
        for (const node_ptr& n : nodes_below(made.roots)) {
            events::behaviour_ptr b = events::builtin_behaviour(*n);
            if (!b && is_script(*n)) b = std::make_shared<script_behaviour>(browser_);
            if (b) model_->attach(n, std::move(b));
        }
    }

    std::string admit(const std::vector<node_ptr>& made, std::size_t text_bytes) override {
        if (closing_ || !model_) return "the world is closing";
        std::string why;
        if (!model_->growth().fits(made.size(), text_bytes, why)) return why;
        model_->growth().add(made, text_bytes);
        return {};
    }

    void replace_world(std::vector<node_ptr> roots) override {
        if (closing_) return;
        auto next = std::make_shared<scene>();
        next->roots = std::move(roots);
        // The nodes' DEF names, so that "#Name" urls find them later.
        for (const node_ptr& n : nodes_below(next->roots))
            if (!n->name().empty()) next->named[n->name()] = n;
        if (browser_.scene()) next->url = browser_.scene()->url;
        browser& b = browser_;
        b.after_events([&b, next] { b.set_scene(next); });
    }

    void load_url(const std::vector<std::string>& urls, const std::vector<std::string>&) override {
        if (closing_) return;
        for (const std::string& url : urls) {
            if (!url.empty() && url[0] == '#') {
                if (bind_viewpoint(url.substr(1))) return;
                continue;
            }
            const std::string path = resolve_url(world_url(), url);
            if (path.empty()) {
                program_->report("loadURL: '" + url + "' is not a local file and is not fetched");
                continue;
            }
            read_result r = read_vrml_file(path);
            for (const diagnostic& d : r.diagnostics) report(d.to_string());
            if (!r.ok()) continue;
            browser& b = browser_;
            std::shared_ptr<scene> next = r.scene;
            b.after_events([&b, next] { b.set_scene(next); });
            return;
        }
    }

    void set_description(const std::string& text) override { std::cout << text << '\n' << std::flush; }

    std::uint64_t identity() const override { return model_ ? model_->serial() : 0; }

    std::string world_url() const override {
        return browser_.scene() ? browser_.scene()->url : std::string();
    }
    double current_speed() const override { return browser_.active_navigation_info().speed(); }
    double current_frame_rate() const override {
        return browser_.viewer() ? browser_.viewer()->frame_rate() : 0.0;
    }

private:
    bool bind_viewpoint(const std::string& name) {
        if (!browser_.scene() || !model_) return false;
        auto found = browser_.scene()->named.find(name);
        if (found == browser_.scene()->named.end() || found->second->type().name != "Viewpoint") {
            program_->report("loadURL: no Viewpoint named '" + name + "'");
            return false;
        }
        return model_->post(*found->second, "set_bind", field_data(true));
    }

    browser& browser_;
    limits limits_;
    events::event_model* model_ = nullptr;
    std::unique_ptr<instance> program_;
    bool closing_ = false;
};

}  // namespace

events::behaviour_factory behaviour_factory(browser& b) {
    return [&b](node& n) -> events::behaviour_ptr {
        if (!is_script(n)) return nullptr;
        return std::make_shared<script_behaviour>(b);
    };
}

void set_limits(const limits& l) { configured_limits() = l; }
limits current_limits() { return configured_limits(); }

}  // namespace zendra::script
