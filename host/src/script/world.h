// What a running script reaches beyond its own heap: the events it sends,
// and the browser calls. The event model implements it; tests implement
// it to watch what scripts do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zendra/scene.h"

namespace zendra::script {

class world {
public:
    world();
    virtual ~world();

    // An event for an input (eventIn or exposedField, by field index) of
    // another node, from a script with direct output or from Browser calls.
    virtual void send(const node_ptr& to, int field, const field_data& value, double timestamp) = 0;
    // An eventOut (by field index) of the Script node `from`.
    virtual void emit(node& from, int field, const field_data& value, double timestamp) = 0;
    // A located message about a script (errors, disabled scripts).
    virtual void report(const std::string& message) = 0;
    // Browser.print and println.
    virtual void print(const std::string& text) = 0;

    // Browser calls; each returns an empty string on success, else why not.
    virtual std::string add_route(const route& r) = 0;
    virtual std::string delete_route(const route& r) = 0;
    // Nodes that createVrmlFromString or createVrmlFromURL made (their
    // routes, and the lives of their clocks, interpolators and scripts).
    virtual void adopt(const scene& made) = 0;
    // Whether the world takes `made` more nodes read from `text_bytes` of
    // text at run time: empty when it does (and counts them), else why not.
    virtual std::string admit(const std::vector<node_ptr>& made, std::size_t text_bytes);
    // These two take effect once the running cascade is over: the script
    // asking is still running.
    virtual void replace_world(std::vector<node_ptr> roots) = 0;
    virtual void load_url(const std::vector<std::string>& urls,
                          const std::vector<std::string>& parameters) = 0;
    virtual void set_description(const std::string& text) = 0;

    // Which world the script is in: the scripts of one world share their
    // time in an update (by default each world object is a world of its own).
    virtual std::uint64_t identity() const { return serial_; }

    virtual std::string world_url() const = 0;
    virtual double current_speed() const = 0;
    virtual double current_frame_rate() const = 0;

private:
    std::uint64_t serial_;
};

}  // namespace zendra::script
