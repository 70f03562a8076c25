#include "script/script.h"

#include <cstring>
#include <map>
#include <set>

#include "script/engine.h"
#include "script/host_functions.h"
#include "script/nodes_below.h"
#include "script/source.h"
#include "script/values.h"

namespace zendra::script {

extern const char prelude_source[];

namespace {

constexpr const char* prelude_name = "(zendra prelude)";

// The fields every Script has, which are the browser's business, not the
// program's.
bool builtin_field(const std::string& name) {
    return name == "url" || name == "directOutput" || name == "mustEvaluate";
}

// Stash keys: the prelude's results, and the boxes of the eventOuts in
// the order of instance::outputs_.
constexpr const char* boxes_key = "boxes";

// Expects the prelude's result on top of the stack and takes it off, together with the stash, at
// the end. The functions live in the heap stash, which script code cannot reach by itself.
void stash_prelude_result(duk_context* ctx) {
    duk_push_heap_stash(ctx);
    for (const char* key : {"make", "coerce", "declare", "flush"}) {
        // Index -2 is the prelude's result here; once the property is pushed, -2 is the stash it
        // is stored in.
        duk_get_prop_string(ctx, -2, key);
        duk_put_prop_string(ctx, -2, key);
    }
    duk_push_array(ctx);
    duk_put_prop_string(ctx, -2, boxes_key);
    duk_pop_2(ctx);
}

// Writes back the node fields the call changed in place (prelude.js).
void flush_node_writes(duk_context* ctx) {
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, "flush");
    // The call replaces the function with its result, so the stash and one value are left to pop.
    duk_call(ctx, 0);
    duk_pop_2(ctx);
}

// The prelude compiled once for the process: compiling its text costs a
// script's heap milliseconds, loading the compiled form a fraction of
// that. Empty when it could not be made (each heap then compiles the text).
duk_ret_t compile_prelude(duk_context* ctx, void* udata) {
    // The compiler takes the file name from the stack. Tracebacks carry this name, and fail()
    // looks for it when setting up goes wrong.
    duk_push_string(ctx, prelude_name);
    duk_compile_string_filename(ctx, DUK_COMPILE_EVAL, prelude_source);
    duk_dump_function(ctx);
    duk_size_t n = 0;
    const void* bytes = duk_get_buffer_data(ctx, -1, &n);
    // Copied into the string because the buffer belongs to a heap that is gone once
    // prelude_bytecode() has its result.
    static_cast<std::string*>(udata)->assign(static_cast<const char*>(bytes), n);
    return 1;
}

const std::string& prelude_bytecode() {
    // A function-local static, so the first caller compiles and later ones get the same string, an
    // empty one after a failure included.
    static const std::string code = [] {
        std::string out;
        heap h{limits()};
        failure why;
        if (!h.run(compile_prelude, &out, 0, 1, why)) out.clear();
        return out;
    }();
    return code;
}

// Leaves one callable on the stack by either path, so setup() need not know which was taken.
void push_prelude(duk_context* ctx) {
    const std::string& code = prelude_bytecode();
    if (code.empty()) {
        duk_push_string(ctx, prelude_name);
        duk_compile_string_filename(ctx, DUK_COMPILE_EVAL, prelude_source);
        return;
    }
    void* buffer = duk_push_fixed_buffer(ctx, code.size());
    std::memcpy(buffer, code.data(), code.size());
    duk_load_function(ctx);
}

// The line of the innermost frame in `file` of an engine traceback
// ("    at f (file:12)"); 0 when there is none.
int line_in(const std::string& stack, const std::string& file) {
    // The name is matched with its bracket and colon, so an inline program called "javascript:" is
    // looked for as "(javascript::". In "at f (javascript::12)" the digits after the mark give 1,
    // then 1 * 10 + 2 = 12. The first match counts, which is the innermost frame.
    const std::string mark = "(" + file + ":";
    const auto at = stack.find(mark);
    if (at == std::string::npos) return 0;
    int line = 0;
    for (std::size_t i = at + mark.size(); i < stack.size() && stack[i] >= '0' && stack[i] <= '9'; ++i)
        line = line * 10 + (stack[i] - '0');
    return line;
}

}  // namespace

// What one protected call needs: the instance, and for the calls that
// take them, a function name and an event value.
struct instance::call_data {
    instance& self;
    explicit call_data(instance& s) : self(s) {}
    const char* function = nullptr;
    const field_data* value = nullptr;
    double timestamp = 0.0;
    const source* program = nullptr;
    bool called = false;               // the function existed
    std::vector<field_data>* outputs = nullptr;
    std::vector<char>* changed = nullptr;
    std::string problem;

    static call_data& of(void* p) { return *static_cast<call_data*>(p); }

    // The prelude, the host's functions and the declared fields.
    static duk_ret_t setup(duk_context* ctx, void* p) {
        call_data& d = of(p);
        push_prelude(ctx);
        // Eval code returns the value of its last statement. That value is itself a function,
        // called below with the global object and the object holding the host's functions.
        duk_call(ctx, 0);
        duk_push_global_object(ctx);
        duk_push_object(ctx);
        push_host_functions(ctx);
        duk_call(ctx, 2);
        stash_prelude_result(ctx);

        const node& n = d.self.node_;
        duk_push_heap_stash(ctx);
        duk_get_prop_string(ctx, -1, boxes_key);
        const auto& fields = n.type().fields;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const field_decl& f = fields[i];
            // An eventIn has no value to declare; its function is looked up by name when an event
            // arrives.
            if (builtin_field(f.name) || f.access == field_access::event_in) continue;
            duk_get_prop_string(ctx, -2, "declare");
            duk_push_lstring(ctx, f.name.data(), f.name.size());
            duk_push_string(ctx, type_name(f.type));
            push_value(ctx, n.value(static_cast<int>(i)));
            duk_call(ctx, 3);
            // The array's length is the next free index, so this appends the box. The constructor
            // fills outputs_ in the same field order with the same tests, so box i belongs to
            // outputs_[i]. With the fields url, an eventIn and then an eventOut, the eventOut gets
            // box 0 and outputs_[0] is 2. A change to one loop must be made in the other too.
            if (f.access == field_access::event_out || f.access == field_access::exposed_field)
                duk_put_prop_index(ctx, -2, duk_get_length(ctx, -2));
            else
                duk_pop(ctx);
        }
        duk_pop_2(ctx);
        duk_push_undefined(ctx);
        return 1;
    }

    static duk_ret_t run_program(duk_context* ctx, void* p) {
        call_data& d = of(p);
        const source& s = *d.program;
        duk_push_lstring(ctx, s.name.data(), s.name.size());
        // Flags of 0 compile the text as a program, so its top-level functions become properties
        // of the global object, where run_function() finds them.
        duk_compile_lstring_filename(ctx, 0, s.text.data(), s.text.size());
        duk_call(ctx, 0);
        duk_pop(ctx);
        d.called = duk_get_global_string(ctx, "eventsProcessed") && duk_is_callable(ctx, -1);
        duk_pop(ctx);
        duk_push_undefined(ctx);
        return 1;
    }

    static duk_ret_t run_function(duk_context* ctx, void* p) {
        call_data& d = of(p);
        duk_get_global_string(ctx, d.function);
        // Set before the call, so a function that throws still counts as existing. When it is not
        // callable, the value found is returned as the one result the caller pops.
        d.called = duk_is_callable(ctx, -1);
        if (!d.called) return 1;
        int nargs = 0;
        // Only eventIn functions get a value, ahead of the timestamp; initialize, eventsProcessed
        // and shutdown get the timestamp alone.
        if (d.value) {
            push_value(ctx, *d.value);
            duk_push_number(ctx, d.timestamp);
            nargs = 2;
        } else {
            duk_push_number(ctx, d.timestamp);
            nargs = 1;
        }
        duk_call(ctx, nargs);
        return 1;
    }

    // Writes back what the call changed in place in other nodes' fields,
    // even when it threw halfway, as its eventOuts go; then reads the
    // eventOuts assigned (or changed in place) since the last look, and
    // clears their marks.
    static duk_ret_t collect(duk_context* ctx, void* p) {
        // Both vectors must be as long as outputs_, since they are indexed by its positions.
        call_data& d = of(p);
        flush_node_writes(ctx);
        const instance& self = d.self;
        duk_push_heap_stash(ctx);
        duk_get_prop_string(ctx, -1, boxes_key);
        for (std::size_t i = 0; i < self.outputs_.size(); ++i) {
            // Two marks can say that an eventOut changed: the box's own, for an assignment, and
            // that of the object held in it, for a change such as one to an element. Either one
            // sends the whole value.
            duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(i));
            duk_get_prop_string(ctx, -1, "__changed");
            bool changed = duk_get_boolean_default(ctx, -1, 0) != 0;
            duk_pop(ctx);
            duk_get_prop_string(ctx, -1, "value");
            const field_type t = self.node_.type().fields[static_cast<std::size_t>(self.outputs_[i])].type;
            // A node changes by its own events, not as a value of the script.
            if (duk_is_object(ctx, -1) && t != field_type::sfnode) {
                duk_get_prop_string(ctx, -1, "__changed");
                changed = changed || duk_get_boolean_default(ctx, -1, 0) != 0;
                duk_pop(ctx);
                if (changed) {
                    duk_push_false(ctx);
                    duk_put_prop_string(ctx, -2, "__changed");
                }
            }
            if (changed) {
                // The marks are cleared before the value is read, so a value that cannot be
                // converted is reported for this call and not again after each later one. The
                // stack holds the box, the value and this false, which puts the box at -3.
                duk_push_false(ctx);
                duk_put_prop_string(ctx, -3, "__changed");
                std::string problem;
                if (read_value(ctx, -1, t, self.max_elements(), (*d.outputs)[i], problem))
                    (*d.changed)[i] = 1;
                else if (d.problem.empty())
                    d.problem = "eventOut '" + self.node_.type().fields[std::size_t(self.outputs_[i])].name +
                                "': " + problem;
            }
            duk_pop_2(ctx);
        }
        duk_pop_2(ctx);
        duk_push_undefined(ctx);
        return 1;
    }
};

// Only notes which fields are outputs. The heap is made in load(), so an instance that was never
// loaded ignores calls.
instance::instance(node& script, world& w, const limits& l) : node_(script), world_(w), limits_(l) {
    const auto& fields = node_.type().fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (builtin_field(fields[i].name)) continue;
        if (fields[i].access == field_access::event_out || fields[i].access == field_access::exposed_field)
            outputs_.push_back(static_cast<int>(i));
    }
}

// Defined here because the header only declares heap, and unique_ptr needs the complete type to
// delete it.
instance::~instance() = default;

bool scripting_available() { return true; }

const std::string& instance::base_url() const { return node_.type().file; }

// Every value in a heap takes at least eight bytes, so no array read out
// of it can be longer than this.
std::size_t instance::max_elements() const { return limits_.heap_bytes / 8; }

// Gives a prefix such as "world.wrl:12:3: warning: Script 'Clock'", from the place the node's type
// records; an empty file name becomes "<scene>".
std::string instance::where() const {
    const node_type& t = node_.type();
    std::string w = (t.file.empty() ? std::string("<scene>") : t.file) + ":" + std::to_string(t.line) + ":" +
                    std::to_string(t.column) + ": warning: Script";
    if (!node_.name().empty()) w += " '" + node_.name() + "'";
    return w;
}

void instance::report(const std::string& what) { world_.report(where() + ": " + what); }

bool instance::direct_output() const { return node_.get<bool>("directOutput"); }

void instance::may_change(duk_context* ctx, const node& n) {
    // Published worlds change the nodes they hold without directOutput
    // TRUE, and the browsers people use carry that out: so do we, and say
    // once where the script does it.
    if (direct_output() || made_this(n) || told_direct_) return;
    told_direct_ = true;
    const node_ptr instance = n.proto_instance();
    report(program_place(current_line(ctx)) + ": changes " +
           (instance ? instance->type().name : n.type().name) +
           (n.name().empty() ? "" : " '" + n.name() + "'") +
           " through an SFNode field without directOutput TRUE; the changes are made (set directOutput TRUE "
           "to say so)");
}

int instance::current_line(duk_context* ctx) const {
    // The engine's traceback of a fresh error names the innermost frame of
    // the program's own file.
    duk_push_error_object(ctx, DUK_ERR_ERROR, "where");
    duk_get_prop_string(ctx, -1, "stack");
    const std::string stack = duk_is_string(ctx, -1) ? duk_get_string(ctx, -1) : "";
    duk_pop_2(ctx);
    return line_in(stack, source_name_);
}

std::string instance::program_place(int line) const {
    if (inline_) return line > 0 ? "inline script line " + std::to_string(line) : "inline script";
    return line > 0 ? source_name_ + ":" + std::to_string(line) : source_name_;
}

// The scripts of one world share its PROTOs, read once while any of them
// holds them.
std::shared_ptr<const proto_scope> shared_protos(const std::string& file) {
    // Weak pointers, so the map keeps no scope alive: it goes with the last instance that holds
    // it.
    static std::map<std::string, std::weak_ptr<const proto_scope>> read;
    std::shared_ptr<const proto_scope> p = read[file].lock();
    if (!p) {
        // Entries are swept only when a file has to be read, which keeps the map from growing with
        // each world visited. The lookup above has already added an empty entry for this file,
        // which is swept too and set again below. A null scope is stored as expired, so the next
        // instance to ask tries again.
        for (auto i = read.begin(); i != read.end();) i = i->second.expired() ? read.erase(i) : std::next(i);
        p = read_proto_scope(file);
        read[file] = p;
    }
    return p;
}

const proto_scope* instance::world_protos() {
    if (!protos_read_) {
        // Set before reading, so a file that gave nothing is not read again for this instance.
        protos_read_ = true;
        if (!base_url().empty()) protos_ = shared_protos(base_url());
    }
    return protos_.get();
}

bool instance::made_this(const node& n) const {
    // The address alone is not enough: a later node may stand where a dead one stood. The dead
    // one's weak pointer locks to null, so such a node does not pass for one this script made.
    auto found = made_.find(&n);
    return found != made_.end() && found->second.lock().get() == &n;
}

void instance::made(const std::vector<node_ptr>& nodes) {
    for (const node_ptr& n : nodes) made_[n.get()] = n;
    // A script that makes nodes every frame keeps only the living ones.
    if (made_.size() < made_pruned_at_) return;
    for (auto i = made_.begin(); i != made_.end();) i = i->second.expired() ? made_.erase(i) : std::next(i);
    made_pruned_at_ = 2 * made_.size() + 64;
}

void instance::fail(const std::string& during, const failure& why) {
    if (why.dropped) {
        // One message for all the calls an update drops.
        if (why.first_dropped)
            world_.report("scripts ran for " + std::to_string(shared_budget).substr(0, 3) +
                          " s in all at time " + std::to_string(now_) +
                          "; the rest of the script calls of this update were dropped");
        return;
    }
    // Stopped only because all scripts together spent the update's time:
    // a script that keeps doing it is disabled.
    if (why.shared_spent && why.timed_out && heap_->usable() && ++shared_strikes_ < max_shared_strikes) return;
    int line = line_in(why.stack, source_name_);
    if (line == 0 && why.file == source_name_) line = why.line;
    std::string message = program_place(line) + ": " + why.message + " (" + during + ")";
    if (why.timed_out || why.out_of_memory || !heap_->usable()) {
        running_ = false;
        message += "; the script is disabled";
    } else if (!running_) {
        message += "; the script is not run";
    } else if (++failures_in_a_row_ >= max_failures_in_a_row) {
        // A script that fails on every event would say so without end.
        running_ = false;
        message += "; it failed " + std::to_string(failures_in_a_row_) + " times in a row and is disabled";
    } else if (message == last_failure_) {
        return;  // the same failure as the last one: said already
    }
    last_failure_ = message;
    report(message);
}

bool instance::load() {
    source program;
    std::vector<std::string> notes;
    if (!find_source(node_.get<std::vector<std::string>>("url"), base_url(), limits_.heap_bytes, program,
                     notes)) {
        std::string why = "no program to run";
        for (const std::string& n : notes) why += "; " + n;
        report(why);
        return false;
    }
    // Reading the world again takes its time: not within a call's budget.
    if (program.text.find("createVrmlFromString") != std::string::npos ||
        program.text.find("SFNode") != std::string::npos)
        world_protos();
    source_name_ = program.name;
    inline_ = program.name.back() == ':';
    prelude_bytecode();  // made outside any script's protected call
    heap_ = std::make_unique<heap>(limits_);
    if (!heap_->usable()) {
        report("the script engine could not start");
        return false;
    }
    heap_->set_owner(this);
    call_data d(*this);
    d.program = &program;
    failure why;
    const bool ready = heap_->run(call_data::setup, &d, 0, 1, why);
    heap_->pop_result();
    if (!ready) {
        source_name_ = prelude_name;
        inline_ = false;
        fail("setting up", why);
        running_ = false;
        return false;
    }
    const bool ran = heap_->run(call_data::run_program, &d, 0, 1, why, heap::sharing::kept);
    heap_->pop_result();
    if (!ran) {
        fail("loading", why);  // a program that does not load does not run
        return false;
    }
    running_ = true;
    // What the top level assigned goes out with initialize's timestamp.
    has_events_processed_ = d.called;
    return running_;
}

bool instance::call(const char* function, const field_data* value, double timestamp) {
    if (!running_) return false;
    begin_update(timestamp, world_.identity());
    const double outer = now_;
    now_ = timestamp;
    call_data d(*this);
    d.function = function;
    d.value = value;
    d.timestamp = timestamp;
    failure why;
    const bool ok = heap_->run(call_data::run_function, &d, 0, 1, why, heap::sharing::droppable);
    heap_->pop_result();
    if (!ok) fail(std::string("in ") + function + "()", why);
    else if (d.called) failures_in_a_row_ = 0;
    send_changed_outputs(timestamp);
    now_ = outer;
    return d.called || why.dropped;  // a dropped call is not a missing function
}

void instance::send_changed_outputs(double timestamp) {
    if (!running_) return;
    std::vector<field_data> values(outputs_.size());
    std::vector<char> changed(outputs_.size(), 0);
    call_data d(*this);
    d.outputs = &values;
    d.changed = &changed;
    failure why;
    const bool ok = heap_->run(call_data::collect, &d, 0, 1, why);
    heap_->pop_result();
    if (!ok) {
        fail("sending eventOuts", why);
        return;
    }
    if (!d.problem.empty()) report(d.problem + "; not sent");
    for (std::size_t i = 0; i < outputs_.size(); ++i)
        if (changed[i]) world_.emit(node_, outputs_[i], values[i], timestamp);
}

void instance::initialize(double timestamp) { call("initialize", nullptr, timestamp); }

void instance::event_in(int field, const field_data& value, double timestamp) {
    const auto& fields = node_.type().fields;
    // An index outside the type's fields is dropped without a message.
    if (field < 0 || static_cast<std::size_t>(field) >= fields.size()) return;
    event_in(fields[static_cast<std::size_t>(field)].name, value, timestamp);
}

void instance::event_in(const std::string& name, const field_data& value, double timestamp) {
    if (!running_) return;
    // running_ is tested again because the call may have disabled the script, which has then been
    // reported already. The insert succeeds once per name, so a busy eventIn without a function
    // gives one message.
    if (!call(name.c_str(), &value, timestamp) && running_ && unanswered_.insert(name).second)
        report("no function for eventIn '" + name + "'");
}

void instance::events_processed(double timestamp) {
    // The flag was settled when the program loaded, so a script without this function costs
    // nothing at the end of each cascade.
    if (has_events_processed_) call("eventsProcessed", nullptr, timestamp);
}

void instance::shutdown(double timestamp) {
    // The eventOuts this last call assigns are still handed to the world. Clearing running_
    // afterwards turns any later call into a no-op.
    call("shutdown", nullptr, timestamp);
    running_ = false;
}

}  // namespace zendra::script
