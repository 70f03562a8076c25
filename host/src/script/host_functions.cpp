// The host's side of the prelude's `host` object: SFNode field access and
// the Browser calls. Each function runs inside the script's protected
// call, where an engine error unwinds to that call without running C++
// destructors. So the errors a script causes (a value of the wrong type,
// an unknown field) are thrown only once the C++ objects of the call are
// gone; only an engine out of memory halfway through a call can leave one
// behind, and that disables the script.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "script/engine.h"
#include "script/host_functions.h"
#include "script/nodes_below.h"
#include "script/node_text.h"
#include "script/script.h"
#include "script/values.h"
#include "vrml/proto.h"
#include "zendra/vrml_reader.h"

namespace zendra::script {

namespace {

// The most text one createVrmlFromString reads.
constexpr std::size_t max_string_bytes = std::size_t(1) << 20;

instance& self(duk_context* ctx) { return *static_cast<instance*>(heap::owner(ctx)); }

// Runs `work`, which returns an error message or nothing, and throws the
// message as a TypeError once `work`'s objects are gone.
template <class Work>
duk_ret_t guarded(duk_context* ctx, Work&& work) {
    bool failed = false;
    duk_ret_t results = 0;
    {
        std::string error;
        results = work(error);
        if (!error.empty()) {
            failed = true;
            duk_push_error_object(ctx, DUK_ERR_TYPE_ERROR, "%s", error.c_str());
        }
    }
    if (failed) return duk_throw(ctx);
    return results;
}

std::string string_at(duk_context* ctx, duk_idx_t i) {
    duk_size_t n = 0;
    const char* s = duk_get_lstring(ctx, i, &n);
    return s ? std::string(s, n) : std::string();
}

std::vector<std::string> strings_at(duk_context* ctx, duk_idx_t i) {
    std::vector<std::string> out;
    if (!duk_is_array(ctx, i)) return out;
    const duk_size_t n = duk_get_length(ctx, i);
    for (duk_size_t k = 0; k < n; ++k) {
        duk_get_prop_index(ctx, i, static_cast<duk_uarridx_t>(k));
        out.push_back(string_at(ctx, -1));
        duk_pop(ctx);
    }
    return out;
}

node* raw_node(duk_context* ctx, duk_idx_t i) { return node_of_handle(ctx, i).get(); }

// The field a script reads as `node.name`: any but an eventIn, or
// "x_changed" for an exposedField x.
int readable_field(const node& n, const std::string& name) {
    const node_type& t = n.type();
    int i = t.field_index(name);
    if (i >= 0 && t.fields[std::size_t(i)].access != field_access::event_in) return i;
    const std::string suffix = "_changed";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        i = t.field_index(name.substr(0, name.size() - suffix.size()));
        if (i >= 0 && t.fields[std::size_t(i)].access == field_access::exposed_field) return i;
    }
    return -1;
}

// The field a script writes as `node.name = v`: an eventIn or exposedField
// (also as "set_x"), or a plain field, set at once (nodes a script made).
int writable_field(const node& n, const std::string& name) {
    const node_type& t = n.type();
    int i = t.field_index(name);
    if (i >= 0 && t.fields[std::size_t(i)].access != field_access::event_out) return i;
    if (name.compare(0, 4, "set_") == 0) {
        i = t.field_index(name.substr(4));
        if (i >= 0 && t.fields[std::size_t(i)].access == field_access::exposed_field) return i;
    }
    return -1;
}

// The node the script of `ctx` reaches through `n` for `name`: the PROTO
// instance `n` stands for, unless the script is part of that instance's
// body (the body's first node is then itself) or only `n` has the field.
node_ptr addressed(duk_context* ctx, const node_ptr& n, const std::string& name, bool writing) {
    node_ptr instance = n ? n->proto_instance() : nullptr;
    if (!instance) return n;
    const auto* body = vrml::as_instance(*instance);
    if (body && body->has_script(self(ctx).script_node())) return n;
    auto has = [&](const node& m) { return (writing ? writable_field(m, name) : readable_field(m, name)) >= 0; };
    return has(*instance) || !has(*n) ? instance : n;
}

node* addressed_at(duk_context* ctx, duk_idx_t i, const std::string& name, bool writing) {
    return addressed(ctx, node_of_handle(ctx, i), name, writing).get();
}

duk_ret_t node_get(duk_context* ctx) {
    node* n = addressed_at(ctx, 0, string_at(ctx, 1), false);
    if (!n) return 0;
    const int i = readable_field(*n, string_at(ctx, 1));
    if (i < 0) return 0;
    push_value(ctx, n->value(i));
    return 1;
}

duk_ret_t node_has(duk_context* ctx) {
    const std::string name = string_at(ctx, 1);
    node* in = addressed_at(ctx, 0, name, true);
    node* out = addressed_at(ctx, 0, name, false);
    const bool has = in && (readable_field(*out, name) >= 0 || writable_field(*in, name) >= 0);
    duk_push_boolean(ctx, has);
    return 1;
}

duk_ret_t node_set(duk_context* ctx) {
    node* seen = raw_node(ctx, 0);  // as the script holds it, which decides what it may change
    node* n = addressed_at(ctx, 0, string_at(ctx, 1), true);
    if (!n) return duk_type_error(ctx, "not a node");
    int i;
    {
        i = writable_field(*n, string_at(ctx, 1));
    }
    if (i < 0) {
        duk_push_error_object(ctx, DUK_ERR_TYPE_ERROR, "%s has no eventIn or field '%s'",
                              n->type().name.c_str(), duk_get_string(ctx, 1));
        return duk_throw(ctx);
    }
    const field_decl* decl = &n->type().fields[std::size_t(i)];
    // The prelude's conversion, which throws for a value of another type.
    push_prelude_function(ctx, "coerce", type_name(decl->type));
    duk_dup(ctx, 2);
    duk_call(ctx, 1);
    return guarded(ctx, [&](std::string& error) {
        instance& s = self(ctx);
        s.may_change(ctx, *seen);
        field_data value;
        std::string problem;
        if (!read_value(ctx, -1, decl->type, s.max_elements(), value, problem)) {
            error = "'" + decl->name + "' of " + n->type().name + ": " + problem;
            return 0;
        }
        if (decl->access == field_access::field) {
            n->set(i, std::move(value));
            return 0;
        }
        // A node the script made is its own until it hands it over: it
        // reads back what was written at once; the event still goes to
        // its routes (an instance's, where the name is of its interface).
        if (decl->access == field_access::exposed_field && s.made_this(*seen)) n->set(i, value);
        node_ptr to = addressed(ctx, node_of_handle(ctx, 0), string_at(ctx, 1), true);
        if (to) s.outside().send(to, i, value, s.now());
        return 0;
    });
}

// Whether a field object read as `node.name` writes back when the script
// changes it in place (`node.translation.x = 1`): for the fields the
// script may set, of nodes it may change without a warning.
duk_ret_t node_writes_back(duk_context* ctx) {
    node* n = addressed_at(ctx, 0, string_at(ctx, 1), true);
    const bool writes = n && writable_field(*n, string_at(ctx, 1)) >= 0;
    duk_push_boolean(ctx, writes);
    return 1;
}

duk_ret_t node_text(duk_context* ctx) {
    return guarded(ctx, [&](std::string&) {
        const node_ptr n = node_of_handle(ctx, 0);
        // No longer than a string the heap could hold.
        const std::string text = script::node_text(n, self(ctx).max_elements());
        duk_push_lstring(ctx, text.data(), text.size());
        return 1;
    });
}

// Nodes from VRML97 text, as an array of SFNodes; their routes go to the
// world. The text needs no header line, and may use the PROTOs and
// EXTERNPROTOs declared at the top of the Script's file.
duk_ret_t create_vrml(duk_context* ctx) {
    return guarded(ctx, [&](std::string& error) {
        instance& s = self(ctx);
        std::string text = string_at(ctx, 0);
        if (text.size() > max_string_bytes) {
            error = "createVrmlFromString: the text is " + std::to_string(text.size() >> 10) +
                    " KiB; at most " + std::to_string(max_string_bytes >> 10) + " KiB is read at a time";
            return 0;
        }
        const int header_lines = text.compare(0, 5, "#VRML") != 0 ? 1 : 0;
        if (header_lines) text = "#VRML V2.0 utf8\n" + text;
        read_result r = read_vrml_string(text, s.base_url(), s.world_protos());
        for (const diagnostic& d : r.diagnostics)
            if (d.severity == diagnostic::error) {
                error = "createVrmlFromString: " + d.message + " (line " + std::to_string(d.line - header_lines) + ")";
                return 0;
            }
        if (!r.scene) {
            error = "createVrmlFromString: the text could not be read";
            return 0;
        }
        // What the reader had to say about the text, named by the line of
        // the program that made it.
        const std::string place = s.program_place(s.current_line(ctx));
        for (const diagnostic& d : r.diagnostics)
            s.report(place + ": createVrmlFromString: " + d.message + " (line " +
                     std::to_string(d.line - header_lines) + " of its text)");
        const std::vector<node_ptr> made = nodes_below(r.scene->roots);
        const std::string refused = s.outside().admit(made, text.size());
        if (!refused.empty()) {
            error = "createVrmlFromString: " + refused + "; nothing was made";
            return 0;
        }
        s.outside().adopt(*r.scene);
        s.made(made);
        duk_push_array(ctx);
        for (std::size_t k = 0; k < r.scene->roots.size(); ++k) {
            push_node(ctx, r.scene->roots[k]);
            duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(k));
        }
        return 1;
    });
}

duk_ret_t create_vrml_from_url(duk_context* ctx) {
    node* target = addressed_at(ctx, 1, string_at(ctx, 2), true);
    return guarded(ctx, [&](std::string& error) {
        instance& s = self(ctx);
        const std::string event = string_at(ctx, 2);
        const int i = target ? writable_field(*target, event) : -1;
        if (i < 0 || target->type().fields[std::size_t(i)].type != field_type::mfnode) {
            error = "createVrmlFromURL: no MFNode eventIn '" + event + "'";
            return 0;
        }
        std::string why = "no url given";
        for (const std::string& url : strings_at(ctx, 0)) {
            const std::string path = resolve_url(s.base_url(), url);
            if (path.empty()) {
                why = "'" + url + "' is not a local file and is not fetched";
                continue;
            }
            read_result r = read_vrml_file(path);
            if (!r.scene) {
                why = "'" + url + "' could not be read";
                continue;
            }
            std::error_code size_error;
            const auto bytes = std::filesystem::file_size(path, size_error);
            const std::string refused =
                s.outside().admit(nodes_below(r.scene->roots), size_error ? 0 : std::size_t(bytes));
            if (!refused.empty()) {
                error = "createVrmlFromURL: '" + url + "': " + refused + "; nothing was made";
                return 0;
            }
            s.outside().adopt(*r.scene);
            if (node_ptr to = addressed(ctx, node_of_handle(ctx, 1), event, true))
                s.outside().send(to, i, field_data(r.scene->roots), s.now());
            return 0;
        }
        s.report("createVrmlFromURL: " + why);
        return 0;
    });
}

duk_ret_t route(duk_context* ctx) {
    const bool add = duk_to_boolean(ctx, 0) != 0;
    return guarded(ctx, [&](std::string& error) {
        instance& s = self(ctx);
        const std::string from = string_at(ctx, 2), to = string_at(ctx, 4);
        zendra::route r{addressed(ctx, node_of_handle(ctx, 1), from, false), from,
                        addressed(ctx, node_of_handle(ctx, 3), to, true), to};
        error = add ? s.outside().add_route(r) : s.outside().delete_route(r);
        if (!error.empty()) error = std::string(add ? "addRoute" : "deleteRoute") + ": " + error;
        return 0;
    });
}

duk_ret_t replace_world(duk_context* ctx) {
    return guarded(ctx, [&](std::string&) {
        std::vector<node_ptr> roots;
        const duk_size_t n = duk_is_array(ctx, 0) ? duk_get_length(ctx, 0) : 0;
        for (duk_size_t k = 0; k < n; ++k) {
            duk_get_prop_index(ctx, 0, static_cast<duk_uarridx_t>(k));
            if (node_ptr p = node_of_handle(ctx, -1)) roots.push_back(std::move(p));
            duk_pop(ctx);
        }
        self(ctx).outside().replace_world(std::move(roots));
        return 0;
    });
}

duk_ret_t load_url(duk_context* ctx) {
    return guarded(ctx, [&](std::string&) {
        self(ctx).outside().load_url(strings_at(ctx, 0), strings_at(ctx, 1));
        return 0;
    });
}

duk_ret_t set_description(duk_context* ctx) {
    return guarded(ctx, [&](std::string&) {
        self(ctx).outside().set_description(string_at(ctx, 0));
        return 0;
    });
}

duk_ret_t print(duk_context* ctx) {
    const bool newline = duk_to_boolean(ctx, 1) != 0;
    return guarded(ctx, [&](std::string&) {
        self(ctx).outside().print(string_at(ctx, 0) + (newline ? "\n" : ""));
        return 0;
    });
}

duk_ret_t name(duk_context* ctx) {
    duk_push_string(ctx, "zendra");
    return 1;
}

duk_ret_t version(duk_context* ctx) {
    duk_push_string(ctx, "0.1");
    return 1;
}

duk_ret_t speed(duk_context* ctx) {
    duk_push_number(ctx, self(ctx).outside().current_speed());
    return 1;
}

duk_ret_t frame_rate(duk_context* ctx) {
    duk_push_number(ctx, self(ctx).outside().current_frame_rate());
    return 1;
}

duk_ret_t world_url(duk_context* ctx) {
    return guarded(ctx, [&](std::string&) {
        const std::string url = self(ctx).outside().world_url();
        duk_push_lstring(ctx, url.data(), url.size());
        return 1;
    });
}

// One row per function of the prelude's `host`, with its argument count.
const duk_function_list_entry functions[] = {
    {"nodeGet", node_get, 2},
    {"nodeHas", node_has, 2},
    {"nodeSet", node_set, 3},
    {"nodeText", node_text, 1},
    {"nodeWritesBack", node_writes_back, 2},
    {"createVrml", create_vrml, 1},
    {"createVrmlFromURL", create_vrml_from_url, 3},
    {"route", route, 5},
    {"replaceWorld", replace_world, 1},
    {"loadURL", load_url, 2},
    {"setDescription", set_description, 1},
    {"print", print, 2},
    {"name", name, 0},
    {"version", version, 0},
    {"speed", speed, 0},
    {"frameRate", frame_rate, 0},
    {"worldURL", world_url, 0},
    {nullptr, nullptr, 0},
};

}  // namespace

void push_host_functions(duk_context* ctx) { duk_put_function_list(ctx, -1, functions); }

}  // namespace zendra::script
