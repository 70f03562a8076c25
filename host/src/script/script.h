// One Script node's running program: its own heap, its fields and
// eventOuts as globals, its eventIn functions. Each call runs within the
// time budget; a script that runs past it, runs out of memory or fails to
// compile is reported and disabled, and the rest of the world goes on.
// Exceptions thrown by a function are reported and the script keeps
// running, as other browsers do.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "script/limits.h"
#include "script/world.h"
#include "zendra/vrml_reader.h"

struct duk_hthread;  // the engine's context (duk_context)

namespace zendra::script {

class heap;
struct failure;

class instance {
public:
    // `script` is a Script node (its type declares the fields); nothing
    // runs until load().
    instance(node& script, world& w, const limits& l = limits());
    ~instance();
    instance(const instance&) = delete;
    instance& operator=(const instance&) = delete;

    // Finds the program, declares the fields and eventOuts, runs the top
    // level. False when the script will not run (reported).
    bool load();

    // The calls of the VRML97 script life cycle. Each does nothing once the
    // script is disabled, or when it defines no such function.
    void initialize(double timestamp);
    void event_in(int field, const field_data& value, double timestamp);
    void event_in(const std::string& name, const field_data& value, double timestamp);
    void events_processed(double timestamp);
    void shutdown(double timestamp);

    bool running() const { return running_; }
    node& script_node() const { return node_; }
    // Whether the program defines eventsProcessed (only then is it called).
    bool wants_events_processed() const { return has_events_processed_; }

    // ---- for the functions the host gives the heap (host_functions.cpp)
    world& outside() const { return world_; }
    double now() const { return now_; }
    const std::string& base_url() const;
    std::size_t max_elements() const;
    // A located message about this script.
    void report(const std::string& what);
    // The program changes `n` through an SFNode field: always carried out;
    // without directOutput TRUE (and for a node it did not make) told once
    // per script, naming the program's line.
    void may_change(duk_hthread* ctx, const node& n);
    // The line of the program's own text running now (0 when unknown), and
    // how messages name a place in the program.
    int current_line(duk_hthread* ctx) const;
    std::string program_place(int line) const;
    bool direct_output() const;
    // Nodes createVrmlFromString made for this script (all of them, not
    // only the roots).
    void made(const std::vector<node_ptr>& nodes);
    bool made_this(const node& n) const;
    // The PROTOs of the file the Script stands in, read again on first use
    // (null when that file cannot be read).
    const proto_scope* world_protos();

private:
    struct call_data;
    friend struct call_data;
    bool call(const char* function, const field_data* value, double timestamp);
    void send_changed_outputs(double timestamp);
    void fail(const std::string& during, const failure& why);
    std::string where() const;

    node& node_;
    world& world_;
    limits limits_;
    std::unique_ptr<heap> heap_;
    std::string source_name_;
    bool inline_ = false;  // the program stands in the url itself
    bool running_ = false;
    bool has_events_processed_ = false;
    double now_ = 0.0;
    std::vector<int> outputs_;  // field indices of the eventOuts
    std::set<std::string> unanswered_;  // eventIns without a function, reported once
    std::map<const node*, std::weak_ptr<node>> made_;
    std::size_t made_pruned_at_ = 64;    // when the dead entries of made_ go next
    bool told_direct_ = false;
    // Calls stopped by the time all scripts share; at the last, disabled.
    static constexpr int max_shared_strikes = 3;
    int shared_strikes_ = 0;
    // Calls in a row that threw; at the last the script is disabled.
    static constexpr int max_failures_in_a_row = 5;
    int failures_in_a_row_ = 0;
    std::string last_failure_;
    std::shared_ptr<const proto_scope> protos_;
    bool protos_read_ = false;
};

}  // namespace zendra::script
