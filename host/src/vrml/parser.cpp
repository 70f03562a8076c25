#include "vrml/parser.h"

#include <cctype>
#include <deque>
#include <filesystem>
#include <set>
#include <unordered_set>
#include <utility>

#include "text/font_style.h"
#include "vrml/field_values.h"
#include "vrml/lexer.h"
#include "events/key_checks.h"
#include "stack/deep_stack.h"
#include "vrml/routes.h"
#include "nodes/x3d_names.h"
#include "nodes/triangle_sets.h"

namespace zendra::vrml {

namespace {

// Stops the reading: the file cannot be understood past `at`.
struct syntax_error {
    // The token's text is a view into the input, so this must not outlive that buffer. parse_world
    // catches it while the text still exists and uses just the position and the message.
    token at;
    std::string message;
};

// Where names live: the file, or one PROTO body (DEF names and PROTOs
// declared inside a body are its own).
struct scope {
    // Looked up in the innermost scope alone, unlike protos, which find_proto also seeks in the
    // outer scopes: a PROTO body cannot USE or ROUTE to a node outside it. The transparent
    // std::less<> lets a token's string_view serve as the key without building a string.
    std::map<std::string, node_ptr, std::less<>> defs;
    std::map<std::string, proto_ptr, std::less<>> protos;
    proto_definition* proto = nullptr;  // the body being read; null at file level
    // Not owned. It points at the scene's list for the file and at the definition's list for a
    // PROTO body, so a ROUTE read in a body stays with the prototype instead of joining the scene.
    std::vector<route>* routes = nullptr;
};

// What a node body said, applied once the node exists (a Script's type
// grows while its body is read, so its node is made at the end).
struct body_values {
    std::vector<std::pair<int, field_data>> values;
    struct mapping {
        int field;
        std::string interface_field;
    };
    std::vector<mapping> is;
};

// The one field a file may not set: Inline's children hold the inlined
// world (see node_types.cpp).
bool hidden_field(const node_type& t, const field_decl& f) {
    return f.name == "children" && t.name == "Inline";
}

// The field an interface declaration names in a definition: its own
// name, or for an eventIn set_x or an eventOut x_changed the exposedField
// x, which carries both events.
[[gnu::noinline]] int exposed_or_own_index(const node_type& t, const field_decl& d) {
    const int own = t.field_index(d.name);
    if (own >= 0) return own;
    if (d.access != field_access::event_in && d.access != field_access::event_out) return -1;
    return exposed_index(t, d.name, d.access == field_access::event_out);
}

// The exposedField that an event name "set_x" (an input) or "x_changed"
// (an output) of `t` stands for; -1 when there is none.
[[gnu::noinline]] int event_form_index(const node_type& t, const std::string& name) {
    const int in = exposed_index(t, name, false);
    return in >= 0 ? in : exposed_index(t, name, true);
}

// MFString fields that hold urls: url itself and the Background's
// frontUrl to bottomUrl, and interface fields named so.
bool names_urls(const field_decl& d) {
    if (d.type != field_type::mfstring) return false;
    // Folding the case lets "frontUrl" match as well as "url". The cast to unsigned char is needed
    // because tolower is undefined for negative values, which a plain char may hold for bytes
    // above 127.
    std::string lower;
    for (char c : d.name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("url") != std::string::npos;
}

// "http:", "urn:", "file:"...: letters, digits, '+', '-' or '.' after a
// first letter, then ':' before any '/'.
bool has_scheme(const std::string& url) {
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ':') return true;
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

// EXTERNPROTO urls that name a built-in node rather than a file.
const std::string builtin_node_urn = "urn:web3d:vrml97:node:";

// The two kinds that hold a value a file can give. field_statement drops a value written for an
// eventIn or eventOut, and declaration reads none for them.
bool carries_value(field_access a) {
    return a == field_access::field || a == field_access::exposed_field;
}

// Whether an interface member of access `outside` mapped with IS to a
// body field of access `inside` carries a value or events either way.
bool can_connect(field_access outside, field_access inside) {
    auto takes = [](field_access a) { return a == field_access::event_in || a == field_access::exposed_field; };
    auto sends = [](field_access a) { return a == field_access::event_out || a == field_access::exposed_field; };
    return (carries_value(outside) && carries_value(inside)) || (takes(outside) && takes(inside)) ||
           (sends(outside) && sends(inside));
}

// The VRML97 words are tried first and any other word goes to the x3d lookup, whatever the
// encoding of the file. node_body asks this for Scripts alone, so a field of another node that
// happens to bear such a name is still read as a field.
bool access_from_keyword(std::string_view w, field_access& out) {
    if (w == "field") out = field_access::field;
    else if (w == "exposedField") out = field_access::exposed_field;
    else if (w == "eventIn") out = field_access::event_in;
    else if (w == "eventOut") out = field_access::event_out;
    else return x3d::access_from_keyword(w, out);
    return true;
}

// Words that can open a bare value of some field type.
bool starts_plain_value(std::string_view w) {
    // Judged by the first character, without checking that the word is a real number.
    // is_identifier builds on this, so TRUE, FALSE and anything that begins like a number cannot
    // open a node, and skipping a run of plain values stops at the next name.
    if (w.empty()) return false;
    const char c = w[0];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || w == "TRUE" || w == "FALSE";
}

// Node, DEF and field names: no digit or sign first, no dot anywhere.
bool is_identifier(std::string_view w) {
    return !w.empty() && !starts_plain_value(w) && w.find('.') == std::string_view::npos;
}

class parser {
public:
    parser(std::string_view text, std::size_t start, const std::string& name, session& s,
           parsed_file& out, encoding e)
        : lex_(text, start, 2), file_(name), s_(s), out_(out), x3d_(e == encoding::x3d_classic) {
        // The file's own scope. It starts with the prototypes already in `out`, and run copies the
        // grown set back at the end.
        scopes_.emplace_back();
        scopes_.back().routes = &out_.scene->routes;
        scopes_.back().protos = out_.protos;
    }

    void run() {
        while (lex_.peek().kind != token_kind::end) statement(out_.scene->roots, 0);
        // Reached when the whole input has been read. A syntax_error leaves before this, so the
        // prototypes and DEF names of a failed file are not handed over, although the roots read
        // until then are already in the scene.
        out_.protos = scopes_.front().protos;
        for (const auto& [name, n] : scopes_.front().defs) out_.scene->named[name] = n;
    }

private:
    scope& current() { return scopes_.back(); }

    void warn(const token& at, std::string message) {
        s_.warn(file_, at.line, at.column, std::move(message));
    }

    // Blames the token still waiting in the lexer, so callers must peek and call this before they
    // take the offending token.
    [[noreturn]] void expected(const std::string& what) {
        throw syntax_error{lex_.peek(), "expected " + what + ", found " + describe(lex_.peek())};
    }

    token expect_word(const std::string& what) {
        if (lex_.peek().kind != token_kind::word) expected(what);
        return lex_.take();
    }

    void expect(token_kind kind, const std::string& what) {
        if (lex_.peek().kind != kind) expected(what);
        lex_.take();
    }

    // After an opening bracket or brace has been taken.
    void skip_rest_of_group() {
        if (!lex_.skip_to_close()) expected("a closing bracket or brace");
    }

    // ---- statements ---------------------------------------------------

    void statement(std::vector<node_ptr>& nodes, int depth) {
        // A reference to the lexer's current token, which changes with the next take. The tests on
        // it therefore come before anything is read.
        const token& t = lex_.peek();
        if (t.kind != token_kind::word || !is_identifier(t.text))
            expected("a node, PROTO, EXTERNPROTO or ROUTE");
        if (t.text == "ROUTE") return route_statement();
        // In an X3D file words such as META open a statement, so they must be tried before the
        // word is read as a node type. A false result means that nothing has been taken.
        if (x3d_ && x3d_statement(t.text)) return;
        if (t.text == "PROTO") return proto_statement(depth);
        if (t.text == "EXTERNPROTO") return externproto_statement(depth);
        // Null stands for a node that was read but yields nothing, such as an unknown type or an
        // undefined USE. It adds no entry to the list.
        if (node_ptr n = node_statement(depth)) nodes.push_back(std::move(n));
    }

    node_ptr node_statement(int depth) {
        // The stack test is a second guard: the limit fits the reader's
        // own stack, but a caller may have parsed on a smaller one.
        if (depth > max_nesting_depth || stack::stack_is_low())
            throw syntax_error{lex_.peek(), "nodes nest deeper than " +
                                                std::to_string(max_nesting_depth) + " levels"};
        const token first = expect_word("a node");
        if (first.text == "USE") {
            const token name = expect_word("a DEF name after USE");
            auto found = current().defs.find(name.text);
            if (found == current().defs.end()) {
                warn(name, "USE of undefined name '" + std::string(name.text) + "'");
                return nullptr;
            }
            return found->second;
        }
        if (first.text != "DEF") return node_body(first, depth);
        const token name = expect_word("a name after DEF");
        if (!is_identifier(lex_.peek().text))
            expected("a node type after 'DEF " + std::string(name.text) + "'");
        const token type = expect_word("a node type after 'DEF " + std::string(name.text) + "'");
        node_ptr n = node_body(type, depth);
        // Named only now, after its body: a node cannot USE itself, so
        // the scene never holds a cycle.
        if (n) {
            n->name(std::string(name.text));
            current().defs[std::string(name.text)] = n;
        }
        return n;
    }

    proto_ptr find_proto(std::string_view name) const {
        // The innermost scope is searched first, so a PROTO declared in a body hides an outer one
        // of the same name, and the outer ones stay usable in the body.
        for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s) {
            auto found = s->protos.find(name);
            if (found != s->protos.end()) return found->second;
        }
        return nullptr;
    }

    node_ptr node_body(const token& type_token, int depth) {
        const std::string type_name(type_token.text);
        proto_ptr proto = find_proto(type_token.text);
        std::shared_ptr<const node_type> type = proto ? proto->interface : find_node_type(type_name);
        if (!type && x3d_) type = x3d::find_extra_node_type(type_name);
        if (lex_.peek().kind != token_kind::open_brace) expected("'{' after '" + type_name + "'");
        lex_.take();
        if (!type) {
            if (!x3d_) warn(type_token, "unknown node type '" + type_name + "', skipped");
            else if (!x3d::silent_node_type(type_name) && unsupported_.insert(type_name).second)
                warn(type_token, "X3D node type '" + type_name + "' is not supported, skipped");
            skip_rest_of_group();
            return nullptr;
        }
        // A Script declares its own fields: it gets a type of its own.
        std::shared_ptr<node_type> script_type;
        if (!proto && type_name == "Script") {
            script_type = std::make_shared<node_type>(*type);
            script_type->file = file_;
            script_type->line = type_token.line;
            script_type->column = type_token.column;
        }

        body_values body;
        for (;;) {
            const token& t = lex_.peek();
            if (t.kind == token_kind::close_brace) break;
            if (t.kind == token_kind::end || t.kind == token_kind::invalid)
                expected("a field name or '}' in " + type_name);
            if (t.kind != token_kind::word) {
                warn(t, "expected a field name or '}' in " + type_name + ", found " + describe(t));
                const token_kind k = lex_.take().kind;
                if (k == token_kind::open_brace || k == token_kind::open_bracket) skip_rest_of_group();
                continue;
            }
            field_access access;
            if (t.text == "ROUTE") route_statement();
            else if (t.text == "PROTO") proto_statement(depth);
            else if (t.text == "EXTERNPROTO") externproto_statement(depth);
            else if (script_type && access_from_keyword(t.text, access))
                declaration(*script_type, &body, depth);
            else
                field_statement(script_type ? *script_type : *type, body, depth);
        }
        lex_.take();

        if (proto) return instantiate(*proto, type_token, body, depth);
        node_ptr n = make_node(script_type ? std::shared_ptr<const node_type>(script_type) : type);
        if (x3d_) x3d::apply_x3d_defaults(*n);
        for (auto& [index, value] : body.values)
            if (n->set(index, std::move(value))) n->mark_written(index);
        if (x3d_ && body.is.empty())
            n = x3d::to_vrml97(n, [&](const std::string& m) { warn(type_token, m); });
        n->place({place_file_, type_token.line, type_token.column});
        for (const auto& m : body.is) current().proto->is_entries.push_back({n, m.field, m.interface_field});
        if (type_name == "Inline" && !current().proto) load_inline(*n, type_token);
        if (!current().proto)
            if (const std::string m = events::key_mismatch(*n); !m.empty()) warn(type_token, m);
        return n;
    }

    node_ptr instantiate(const proto_definition& proto, const token& at, body_values& body, int depth) {
        if (!proto.available) return nullptr;  // warned about at its EXTERNPROTO
        if (proto.body.empty()) {
            warn(at, "PROTO '" + proto.interface->name + "' has no nodes; its instance is skipped");
            return nullptr;
        }
        auto instance = std::make_shared<proto_instance>(proto.interface);
        for (auto& [index, value] : body.values)
            if (instance->set(index, std::move(value))) instance->mark_written(index);
        std::vector<is_entry> instance_is;
        for (const auto& m : body.is) instance_is.push_back({instance, m.field, m.interface_field});

        expansion x;
        try {
            x = expand(proto, instance, instance_is, s_.expansion_budget, depth, max_nesting_depth);
        } catch (const expansion_limit& limit) {
            throw syntax_error{at, limit.what};
        }
        if (proto_definition* outer = current().proto) {
            // Values go straight to the body fields; events through the
            // instance's node, which passes them on.
            auto& entries = outer->is_entries;
            entries.insert(entries.end(), x.forwarded.begin(), x.forwarded.end());
            entries.insert(entries.end(), instance_is.begin(), instance_is.end());
            outer->instances.push_back(instance);
        } else {
            out_.scene->instances.push_back(instance);
            load_inlines_in(x.nodes, at);
        }
        return x.nodes.front();
    }

    void field_statement(const node_type& type, body_values& body, int depth) {
        const token name = lex_.take();
        int index = type.field_index(x3d_ ? x3d::vrml_field_name(type.name, name.text) : name.text);
        // "set_x IS ..." and "x_changed IS ...": one direction of exposedField x.
        if (index < 0 && lex_.peek().kind == token_kind::word && lex_.peek().text == "IS")
            index = event_form_index(type, std::string(name.text));
        if (index < 0 && x3d_ && x3d::ignored_field(type.name, name.text)) {
            skip_unknown_value();
            return;
        }
        if (index < 0 || hidden_field(type, type.fields[static_cast<std::size_t>(index)])) {
            warn(name, "unknown field '" + std::string(name.text) + "' in " + type.name + ", skipped");
            skip_unknown_value();
            return;
        }
        const field_decl& decl = type.fields[static_cast<std::size_t>(index)];
        if (lex_.peek().kind == token_kind::word && lex_.peek().text == "IS") {
            lex_.take();
            const token target = expect_word("an interface name after IS");
            map_is(decl, index, target, body);
            return;
        }
        field_data value;
        if (!read_value(decl, value, depth)) return;
        if (!carries_value(decl.access)) {
            warn(name, "'" + decl.name + "' is an " + access_keyword(decl.access) + " of " + type.name +
                           " and takes no value");
            return;
        }
        for (std::string& problem : text::field_problems(type.name, decl.name, value))
            warn(name, std::move(problem));
        // X3D's XML encoding names a group's field once per child element
        // run; the runs add up.
        if (x3d_ && decl.type == field_type::mfnode) {
            for (auto& [i, v] : body.values) {
                auto* before = std::get_if<std::vector<node_ptr>>(&v);
                auto* more = std::get_if<std::vector<node_ptr>>(&value);
                if (i == index && before && more) {
                    before->insert(before->end(), more->begin(), more->end());
                    return;
                }
            }
        }
        body.values.emplace_back(index, std::move(value));
    }

    void map_is(const field_decl& decl, int index, const token& target, body_values& body) {
        proto_definition* proto = current().proto;
        if (!proto) {
            warn(target, "IS outside a PROTO body, ignored");
            return;
        }
        const std::string name(target.text);
        const int i = proto->interface->field_index(name);
        if (i < 0) {
            warn(target, "no field '" + name + "' in the interface of PROTO " + proto->interface->name);
            return;
        }
        const field_decl& f = proto->interface->fields[static_cast<std::size_t>(i)];
        if (f.type != decl.type) {
            warn(target, "IS maps " + std::string(field_type_name(decl.type)) + " '" + decl.name +
                             "' to " + field_type_name(f.type) + " '" + name + "'");
            return;
        }
        if (!can_connect(f.access, decl.access)) {
            warn(target, std::string("IS maps ") + access_keyword(decl.access) + " '" + decl.name + "' to " +
                             access_keyword(f.access) + " '" + name + "', which can carry nothing between them");
            return;
        }
        body.is.push_back({index, name});
    }

    // A field declaration of a PROTO or EXTERNPROTO interface or of a
    // Script: `field SFFloat size 1`. Interfaces get their defaults here;
    // a Script's values and IS mappings go to its body.
    void declaration(node_type& type, body_values* script_body, int depth, bool with_values = true) {
        // Both callers have already recognised the keyword as an access word, so the result of the
        // lookup below is not tested.
        const token keyword = lex_.take();
        field_access access = field_access::field;
        access_from_keyword(keyword.text, access);
        const token type_token = expect_word("a field type after " + std::string(keyword.text));
        field_type ft;
        // This ends the file instead of giving a warning: without a type there is no telling how
        // many tokens the value takes.
        if (!field_type_from_name(type_token.text, ft) &&
            !(x3d_ && x3d::extra_field_type(type_token.text, ft)))
            throw syntax_error{type_token, "expected a field type (SFBool ... MFVec3f), found " +
                                               describe(type_token)};
        const token name = expect_word("a field name after " + std::string(type_token.text));
        field_decl decl{std::string(name.text), ft, access, blank_value(ft)};
        // A repeated declaration is still read to its end, value or IS included, so that the next
        // one starts in the right place. It just adds nothing to the type or to the Script's body.
        const bool duplicate = type.field_index(decl.name) >= 0;
        if (duplicate) warn(name, "field '" + decl.name + "' declared twice; the first one stands");
        // The position the field gets when it is pushed at the end, so it must be taken before the
        // push. The Script's values and IS mappings refer to the field by this index.
        const int index = static_cast<int>(type.fields.size());

        if (script_body && lex_.peek().kind == token_kind::word && lex_.peek().text == "IS") {
            lex_.take();
            const token target = expect_word("an interface name after IS");
            if (!duplicate) {
                type.fields.push_back(decl);
                map_is(type.fields.back(), index, target, *script_body);
            }
            return;
        }
        if (with_values && carries_value(access)) {
            field_data value;
            // The field is declared even if its value is bad. It gets the blank value of its type,
            // and later IS and ROUTE statements can still find it.
            if (!read_value(decl, value, depth)) value = blank_value(ft);
            if (!script_body) decl.default_value = std::move(value);
            else if (!duplicate) script_body->values.emplace_back(index, std::move(value));
        }
        if (!duplicate) type.fields.push_back(std::move(decl));
    }

    // ---- values -------------------------------------------------------

    // False after a warning; the value is then skipped.
    bool read_value(const field_decl& decl, field_data& out, int depth) {
        // Nodes lead back into node_statement, which is where the recursion comes from; the other
        // types are read by read_field_value straight from the lexer.
        if (decl.type == field_type::sfnode) return sf_node(decl, out, depth);
        if (decl.type == field_type::mfnode) return mf_node(decl, out, depth);
        value_problem problem;
        std::vector<value_problem> clamped;
        const bool ok = read_field_value(lex_, decl.type, out, problem, clamped);
        // Clamped numbers are reported whether or not the value as a whole could be read. They do
        // not make it fail.
        for (const value_problem& c : clamped) warn(c.at, c.message + " in '" + decl.name + "'");
        if (ok && s_.nested()) rebase_if_urls(decl, out);
        if (ok) return true;
        const std::string message = problem.message + " in " + field_type_name(decl.type) + " '" +
                                    decl.name + "'";
        if (problem.fatal) throw syntax_error{problem.at, message};
        warn(problem.at, message);
        return false;
    }

    bool sf_node(const field_decl& decl, field_data& out, int depth) {
        const token& t = lex_.peek();
        if (t.kind == token_kind::word) {
            if (t.text == "NULL") {
                lex_.take();
                out = node_ptr{};
            } else if (!is_identifier(t.text)) {
                warn(t, "expected a node or NULL in SFNode '" + decl.name + "', found " + describe(t));
                // `geometry 1 2 3` drops the whole run of numbers; left in place, each would be
                // reported again as an unknown field.
                while (lex_.peek().kind == token_kind::word && starts_plain_value(lex_.peek().text))
                    lex_.take();
                return false;
            } else {
                // A node that was skipped gives null here, which is stored just as NULL would be
                // and counts as read. This replaces a default node, if the field has one.
                out = node_statement(depth + 1);
            }
            return true;
        }
        if (t.kind == token_kind::end || t.kind == token_kind::invalid)
            expected("a node or NULL in '" + decl.name + "'");
        warn(t, "expected a node or NULL in SFNode '" + decl.name + "', found " + describe(t));
        const token_kind k = lex_.take().kind;
        if (k == token_kind::open_bracket || k == token_kind::open_brace) skip_rest_of_group();
        return false;
    }

    bool mf_node(const field_decl& decl, field_data& out, int depth) {
        std::vector<node_ptr> nodes;
        const token& t = lex_.peek();
        // A single node may stand without brackets and becomes a list of one; a bare NULL gives an
        // empty list.
        if (t.kind == token_kind::word && is_identifier(t.text)) {
            if (t.text == "NULL") lex_.take();
            else if (node_ptr n = node_statement(depth + 1)) nodes.push_back(std::move(n));
            out = std::move(nodes);
            return true;
        }
        if (t.kind != token_kind::open_bracket) {
            if (t.kind == token_kind::end || t.kind == token_kind::invalid)
                expected("nodes in '" + decl.name + "'");
            // The token is left where it is. If it is the enclosing node's '}', node_body still
            // has to see it.
            warn(t, "expected nodes in MFNode '" + decl.name + "', found " + describe(t));
            return false;
        }
        lex_.take();
        for (;;) {
            const token& e = lex_.peek();
            if (e.kind == token_kind::close_bracket) break;
            if (e.kind == token_kind::end || e.kind == token_kind::invalid)
                expected("a node or ']' in '" + decl.name + "'");
            if (e.kind == token_kind::word && is_identifier(e.text)) {
                // NULL and skipped nodes leave no gap: [ A NULL B ] gives a list of two.
                if (e.text == "NULL") {
                    lex_.take();
                } else if (node_ptr n = node_statement(depth + 1)) {
                    nodes.push_back(std::move(n));
                }
                continue;
            }
            warn(e, "expected a node or ']' in MFNode '" + decl.name + "', found " + describe(e));
            const token_kind k = lex_.take().kind;
            if (k == token_kind::open_brace || k == token_kind::open_bracket) skip_rest_of_group();
        }
        lex_.take();
        out = std::move(nodes);
        return true;
    }

    // The value of a field nobody declared: its type is unknown, so it
    // is skipped by its shape, nodes included (DEF, USE, a type name and
    // its body), without reading them: the one warning about the field is
    // all it gives, and nothing in it (an Inline, say) is loaded.
    void skip_unknown_value() {
        const token& t = lex_.peek();
        switch (t.kind) {
        case token_kind::open_bracket:
            lex_.take();
            skip_rest_of_group();
            return;
        case token_kind::string:
            while (lex_.peek().kind == token_kind::string) lex_.take();
            return;
        case token_kind::word:
            break;
        default:
            return;
        }
        if (starts_plain_value(t.text)) {
            while (lex_.peek().kind == token_kind::word && starts_plain_value(lex_.peek().text))
                lex_.take();
        } else if (t.text == "IS") {
            lex_.take();
            expect_word("an interface name after IS");
        } else if (t.text == "NULL") {
            lex_.take();
        } else if (t.text == "USE") {
            lex_.take();
            expect_word("a DEF name after USE");
        } else if (t.text == "DEF" || std::isupper(static_cast<unsigned char>(t.text[0]))) {
            // Field names start in lower case, node types in upper case.
            if (lex_.take().text == "DEF") {
                expect_word("a name after DEF");
                expect_word("a node type after DEF");
            }
            if (lex_.peek().kind != token_kind::open_brace) return;
            lex_.take();
            skip_rest_of_group();
        }
    }

    // ---- ROUTE ----------------------------------------------------------

    struct endpoint {
        token at;
        std::string node_name;
        std::string field;
    };

    // "Node.field", also when written with spaces around the dot.
    endpoint read_endpoint(const std::string& what) {
        const token first = expect_word(what);
        std::string text(first.text);
        // "A . b" arrives as three words: "A" is joined by "." to give "A.", and the dot at the
        // end then draws in "b". "A .b" and "A. b" take one step. A following word is taken only
        // if a dot joins it, so the TO of `ROUTE A TO` is left alone.
        if (text.find('.') == std::string::npos || text.back() == '.') {
            while (lex_.peek().kind == token_kind::word &&
                   (text.back() == '.' || lex_.peek().text.front() == '.')) {
                text += lex_.take().text;
                if (text.find('.') != std::string::npos && text.back() != '.') break;
            }
        }
        // The split is at the first dot, and both sides must have text: ".b" and "A." are syntax
        // errors.
        const auto dot = text.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
            throw syntax_error{first, "expected " + what + ", found " + describe(first)};
        return {first, text.substr(0, dot), text.substr(dot + 1)};
    }

    // The fields an endpoint names, with a warning when there are none.
    std::vector<route_end> resolve(const endpoint& e, bool output) {
        auto found = current().defs.find(e.node_name);
        if (found == current().defs.end()) {
            warn(e.at, "ROUTE names undefined node '" + e.node_name + "', ignored");
            return {};
        }
        // A PROTO instance's node stands for it: its interface is what
        // routes reach.
        node_ptr n = found->second;
        if (node_ptr instance = n->proto_instance()) n = std::move(instance);
        std::vector<route_end> out = route_ends(n, e.field, output);
        if (out.empty())
            warn(e.at, std::string("ROUTE: ") + e.node_name + " has no " +
                           (output ? "eventOut" : "eventIn") + " '" + e.field + "', ignored");
        return out;
    }

    void route_statement() {
        lex_.take();
        const endpoint from = read_endpoint("node.eventOut after ROUTE");
        if (lex_.peek().kind != token_kind::word || lex_.peek().text != "TO") expected("TO in ROUTE");
        lex_.take();
        const endpoint to = read_endpoint("node.eventIn after TO");
        // Both ends are resolved before anything is connected, so a statement that is wrong on
        // both sides gives both warnings. An end that was not found is an empty list, and the
        // loops then add nothing.
        const auto sources = resolve(from, true);
        const auto targets = resolve(to, false);
        // Every source is tied to every target of the same type: an eventOut that stands for two
        // inner fields and an eventIn that stands for three give six routes.
        for (const route_end& a : sources)
            for (const route_end& b : targets) {
                if (a.type != b.type) {
                    warn(to.at, "ROUTE from " + std::string(field_type_name(a.type)) + " to " +
                                    field_type_name(b.type) + ", ignored");
                    continue;
                }
                current().routes->push_back({a.n, a.field, b.n, b.field});
            }
    }

    // ---- PROTO and EXTERNPROTO ----------------------------------------

    std::shared_ptr<node_type> interface(const token& name, bool with_values, int depth) {
        expect(token_kind::open_bracket, "'[' to open the interface of " + std::string(name.text));
        auto type = std::make_shared<node_type>();
        type->name = std::string(name.text);
        field_access access;
        // End of input is no word, so it fails in the check below and the loop cannot run on past
        // the file.
        while (lex_.peek().kind != token_kind::close_bracket) {
            if (lex_.peek().kind != token_kind::word || !access_from_keyword(lex_.peek().text, access))
                expected("eventIn, eventOut, field, exposedField or ']' in the interface of " + type->name);
            declaration(*type, nullptr, depth, with_values);
        }
        lex_.take();
        return type;
    }

    void define_proto(const token& name, proto_ptr def) {
        const std::string key(name.text);
        // external_proto falls back on this name when a url has no '#'. Prototypes declared inside
        // a body are left out, since other files cannot reach them.
        if (scopes_.size() == 1 && out_.first_proto.empty()) out_.first_proto = key;
        // A later PROTO of the same name replaces the earlier one for the instances that follow.
        // Those already expanded are not touched.
        current().protos[key] = std::move(def);
    }

    void proto_statement(int depth) {
        lex_.take();
        if (depth > max_nesting_depth || stack::stack_is_low())
            throw syntax_error{lex_.peek(), "PROTOs nest too deep"};
        const token name = expect_word("a PROTO name");
        auto def = std::make_shared<proto_definition>();
        def->interface = interface(name, true, depth);
        expect(token_kind::open_brace, "'{' to open the body of PROTO " + std::string(name.text));
        scopes_.emplace_back();
        current().proto = def.get();
        current().routes = &def->routes;
        while (lex_.peek().kind != token_kind::close_brace) {
            if (lex_.peek().kind == token_kind::end) expected("'}' to close PROTO " + std::string(name.text));
            statement(def->body, depth + 1);
        }
        lex_.take();
        scopes_.pop_back();
        define_proto(name, std::move(def));
    }

    void externproto_statement(int depth) {
        lex_.take();
        const token name = expect_word("an EXTERNPROTO name");
        auto declared = interface(name, false, depth);
        const token url_at = lex_.peek();
        field_data urls;
        read_value({"url", field_type::mfstring, field_access::field, {}}, urls, depth);
        // The urls are tried in the order written and the first one that yields a prototype wins.
        proto_ptr found;
        if (const auto* list = std::get_if<std::vector<std::string>>(&urls))
            for (const std::string& url : *list)
                if ((found = external_proto(url, url_at))) break;
        if (!found) {
            warn(name, "EXTERNPROTO " + declared->name + ": none of its urls could be read; its instances are skipped");
            auto missing = std::make_shared<proto_definition>();
            missing->interface = std::move(declared);
            missing->available = false;
            found = std::move(missing);
        } else {
            // The declared interface serves just for this comparison; instances use the fields and
            // defaults of the definition that was found. A difference is a warning, and the
            // prototype stays usable.
            for (const field_decl& d : declared->fields) {
                const int i = exposed_or_own_index(*found->interface, d);
                if (i < 0 || found->interface->fields[static_cast<std::size_t>(i)].type != d.type)
                    warn(name, "EXTERNPROTO " + declared->name + " declares '" + d.name +
                                   "', which its definition lacks or types differently");
            }
        }
        // The definition is filed under the name declared here, which may differ from its name in
        // the other file.
        define_proto(name, std::move(found));
    }

    proto_ptr external_proto(const std::string& url, const token& at) {
        if (url.compare(0, builtin_node_urn.size(), builtin_node_urn) == 0)
            return builtin_proto(url.substr(builtin_node_urn.size()), at);
        // "shapes.wrl#Cone2" splits into the path "shapes.wrl" and the name "Cone2". Without a
        // '#', find returns npos, so substr keeps the whole url and the file's first PROTO is
        // used.
        const auto hash = url.find('#');
        const std::string fragment = hash == std::string::npos ? "" : url.substr(hash + 1);
        const std::string path = resolve_url(file_, url.substr(0, hash));
        if (path.empty()) {
            warn(at, "'" + url + "' is not a local file; not fetched");
            return nullptr;
        }
        auto f = s_.load(path, file_, at.line, at.column);
        if (!f) return nullptr;
        const std::string& key = fragment.empty() ? f->first_proto : fragment;
        auto p = f->protos.find(key);
        if (p == f->protos.end()) {
            warn(at, "no PROTO '" + key + "' in '" + path + "'");
            return nullptr;
        }
        return p->second;
    }

    // The standard's name of a built-in node, as an EXTERNPROTO url: a
    // prototype whose body is that node with every field its own, so an
    // instance becomes the built-in node with the instance's values and
    // the node's own defaults elsewhere.
    // Out of line, as rebase_if_urls is: node_body's frame stays small.
    [[gnu::noinline]] proto_ptr builtin_proto(const std::string& type_name, const token& at) {
        std::shared_ptr<const node_type> type = find_node_type(type_name);
        // A Script cannot be stood for in this way: its fields are declared in each node, so the
        // built-in type has no full list of them to map.
        if (!type || type_name == "Script") {
            warn(at, "no built-in node '" + type_name + "' to stand for this EXTERNPROTO");
            return nullptr;
        }
        auto def = std::make_shared<proto_definition>();
        // Interface and body node share one type, so index i means the same field on both sides,
        // and each entry ties a field to its own name.
        def->interface = type;
        node_ptr body = make_node(type);
        const std::size_t count = type->fields.size();
        for (std::size_t i = 0; i < count; ++i)
            if (!hidden_field(*type, type->fields[i]))
                def->is_entries.push_back({body, static_cast<int>(i), type->fields[i].name});
        def->body.push_back(std::move(body));
        return def;
    }

    // A relative url in an inlined file, or in a file of EXTERNPROTOs, names
    // a file beside that one, wherever the world that uses it lies: such
    // urls are made absolute where they are read, and so stay right in
    // every copy of the node (PROTO instances included) and for whoever
    // reads them later (textures, backgrounds, anchors, scripts). Urls of
    // the main file stay as written; they are taken relative to it.
    // Kept out of line: read_value recurses with the nesting of nodes, and
    // its frame must stay small.
    [[gnu::noinline]] void rebase_if_urls(const field_decl& decl, field_data& value) const {
        auto* urls = std::get_if<std::vector<std::string>>(&value);
        if (!urls || !names_urls(decl)) return;
        for (std::string& url : *urls) {
            // Left as written: a bare fragment, an absolute path, and whatever has a scheme. The
            // last includes Script source written in place after "javascript:", which is no file
            // name at all.
            if (url.empty() || url[0] == '#' || url[0] == '/' || has_scheme(url)) continue;
            const auto hash = url.find('#');
            const std::string path = resolve_url(file_, url.substr(0, hash));
            if (path.empty()) continue;
            std::error_code ec;
            // In a file under /w/lib, "../tex/a.png#x" becomes "/w/tex/a.png#x": the path is made
            // absolute and tidied, and the fragment is put back. The error_code form does not
            // throw for a path that cannot be made absolute, and such a url stays unchanged.
            const std::filesystem::path whole = std::filesystem::absolute(path, ec);
            if (ec) continue;
            url = whole.lexically_normal().string() +
                  (hash == std::string::npos ? "" : url.substr(hash));
        }
    }

    // ---- Inline ---------------------------------------------------------

    void load_inline(node& n, const token& at) {
        if (!n.get<std::vector<node_ptr>>("children").empty()) return;
        for (const std::string& url : n.get<std::vector<std::string>>("url")) {
            const std::string path = resolve_url(file_, url.substr(0, url.find('#')));
            if (path.empty()) {
                warn(at, "Inline '" + url + "' is not a local file; not fetched");
                continue;
            }
            if (auto f = s_.load(path, file_, at.line, at.column)) {
                n.set("children", f->scene->roots);
                // The inlined world's routes and instances run with the world around it.
                auto& routes = out_.scene->routes;
                routes.insert(routes.end(), f->scene->routes.begin(), f->scene->routes.end());
                auto& instances = out_.scene->instances;
                instances.insert(instances.end(), f->scene->instances.begin(), f->scene->instances.end());
                return;
            }
        }
    }

    // The Inlines of a fresh PROTO expansion, whose urls may have come
    // from the instance.
    void load_inlines_in(const std::vector<node_ptr>& roots, const token& at) {
        std::vector<node*> stack;
        std::unordered_set<const node*> seen;
        for (const node_ptr& r : roots) stack.push_back(r.get());
        while (!stack.empty()) {
            node* n = stack.back();
            stack.pop_back();
            if (!n || !seen.insert(n).second) continue;
            // The further nodes of instances inside the body.
            if (const auto* instance = as_instance(*n))
                for (const node_ptr& p : instance->parts) stack.push_back(p.get());
            if (node_ptr instance = n->proto_instance()) stack.push_back(instance.get());
            if (n->type().name == "Inline") {
                load_inline(*n, at);
                continue;
            }
            const std::size_t count = n->type().fields.size();
            for (std::size_t i = 0; i < count; ++i) {
                const field_data& v = n->value(static_cast<int>(i));
                if (const node_ptr* p = std::get_if<node_ptr>(&v)) stack.push_back(p->get());
                else if (const auto* many = std::get_if<std::vector<node_ptr>>(&v))
                    for (const node_ptr& c : *many) stack.push_back(c.get());
            }
        }
    }

    // ---- X3D statements ---------------------------------------------------

    // PROFILE, COMPONENT, UNIT, META, IMPORT, EXPORT: true when `w` is one
    // of them, which is then read.
    bool x3d_statement(std::string_view w) {
        // `w` is a copy of the view into the input buffer, so it stays readable after the take,
        // which replaces the token it came from.
        if (w == "PROFILE" || w == "COMPONENT") {
            lex_.take();
            expect_word(std::string("a name after ") + std::string(w));
            return true;
        }
        if (w == "META") {
            lex_.take();
            std::string pair[2];
            for (std::string& p : pair) {
                if (lex_.peek().kind != token_kind::string) expected("a string after META");
                // A string token's text is raw, so its escapes are resolved before the pair is
                // stored.
                p = unescape(lex_.take().text);
            }
            out_.scene->meta.emplace_back(pair[0], pair[1]);
            return true;
        }
        if (w == "UNIT") {
            // Copied before the words are read, so that the warning points at the statement and
            // not behind it. `UNIT length foot 0.3048` takes three words, and the factor is not
            // applied.
            const token at = lex_.take();
            for (const char* what : {"a unit category", "a unit name", "a conversion factor"})
                expect_word(std::string(what) + " in UNIT");
            warn(at, "UNIT statements are not supported; the world is read in the standard units");
            return true;
        }
        if (w == "IMPORT" || w == "EXPORT") {
            const token at = lex_.take();
            expect_word(std::string("a name after ") + std::string(w));
            // AS and the new name are optional. The name before them may be dotted, as in
            // "Inline1.Lamp", and is still one word to the lexer.
            if (lex_.peek().kind == token_kind::word && lex_.peek().text == "AS") {
                lex_.take();
                expect_word("a name after AS");
            }
            warn(at, std::string(w) + " statements are not supported, ignored");
            return true;
        }
        return false;
    }

    lexer lex_;
    const std::string& file_;
    // The file name every node read here shares.
    const std::shared_ptr<const std::string> place_file_ = std::make_shared<const std::string>(file_);
    session& s_;
    parsed_file& out_;
    const bool x3d_;
    std::set<std::string> unsupported_;  // X3D node types reported already
    std::deque<scope> scopes_;  // a deque: references to outer scopes stay valid
};

}  // namespace

bool parse_world(std::string_view text, std::size_t start, const std::string& name, session& s,
                 parsed_file& out, encoding e) {
    // This has to come before the parser is made, because its constructor takes the address of the
    // scene's route list. A scene that is already there is kept and added to.
    if (!out.scene) out.scene = std::make_shared<zendra::scene>();
    out.scene->url = name;
    try {
        parser p(text, start, name, s, out, e);
        p.run();
        return true;
    } catch (const syntax_error& e) {
        // The parser is gone by now, with any PROTO scopes left open, so nothing has to be unwound
        // by hand. The scene keeps the roots read before the error, and the caller must go by the
        // false result.
        s.fail(name, e.at.line, e.at.column, e.message);
        return false;
    }
}

}  // namespace zendra::vrml
