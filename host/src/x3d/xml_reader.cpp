#include "x3d/xml_reader.h"

#if ZENDRA_HAVE_EXPAT
#include <expat.h>
#endif

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vrml/field_values.h"
#include "vrml/lexer.h"
#include "vrml/parser.h"
#include "x3d/names.h"
#include "x3d/triangle_sets.h"
#include "zendra/scene.h"

namespace zendra::x3d {

#if ZENDRA_HAVE_EXPAT
namespace {

// ---- the Classic VRML text being written ---------------------------------

class classic_writer {
public:
    classic_writer() { out_ = "#X3D V3.3 utf8\n"; }

    // Moves on to `line` and `column` of the XML file, where the next
    // statement's messages should point; never backwards.
    void at(int line, int column) {
        while (line_ < line) {
            out_ += '\n';
            ++line_;
            column_ = 1;
        }
        if (column_ < column) {
            out_.append(static_cast<std::size_t>(column - column_), ' ');
            column_ = column;
        }
    }

    // A token, set apart from the one before it.
    void word(std::string_view text) {
        if (!out_.empty() && out_.back() != ' ' && out_.back() != '\n') put(" ");
        put(text);
    }

    // A quoted VRML string holding `text` as it stands.
    void string(std::string_view text) {
        std::string q;
        q.reserve(text.size() + 2);
        q += '"';
        for (char c : text) {
            if (c == '"' || c == '\\') q += '\\';
            q += c;
        }
        q += '"';
        word(q);
    }

    std::string take() { return std::move(out_); }

private:
    void put(std::string_view text) {
        out_ += text;
        for (char c : text) {
            if (c == '\n') {
                ++line_;
                column_ = 1;
            } else {
                ++column_;
            }
        }
    }

    std::string out_;
    int line_ = 2;  // the header is line 1
    int column_ = 1;
};

// ---- field values from attribute text ------------------------------------

bool numeric_text(std::string_view v) {
    for (char c : v) {
        const bool ok = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == ',' ||
                        c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 'e' || c == 'E' ||
                        c == 'x' || c == 'X' || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!ok) return false;
    }
    return true;
}

std::string_view trim(std::string_view v) {
    const std::size_t a = v.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos) return {};
    const std::size_t b = v.find_last_not_of(" \t\r\n");
    return v.substr(a, b - a + 1);
}

// Only strings, to the end: a list as X3D writes it ("a" "b").
bool quoted_strings(std::string_view v) {
    vrml::lexer lex(v);
    while (lex.peek().kind == vrml::token_kind::string) lex.take();
    return lex.peek().kind == vrml::token_kind::end;
}

bool is_list(field_type t) { return static_cast<int>(t) >= static_cast<int>(field_type::mfcolor); }

bool is_node_type(field_type t) { return t == field_type::sfnode || t == field_type::mfnode; }

bool carries_value(field_access a) {
    return a == field_access::field || a == field_access::exposed_field;
}

// The value an interface field holds when its element gives none.
const char* blank_text(field_type t) {
    switch (t) {
    case field_type::sfbool: return "FALSE";
    case field_type::sfcolor: return "0 0 0";
    case field_type::sffloat: return "0";
    case field_type::sfimage: return "0 0 0";
    case field_type::sfint32: return "0";
    case field_type::sfnode: return "NULL";
    case field_type::sfrotation: return "0 0 1 0";
    case field_type::sfstring: return "\"\"";
    case field_type::sftime: return "0";
    case field_type::sfvec2f: return "0 0";
    case field_type::sfvec3f: return "0 0 0";
    default: return "[]";
    }
}

// Writes `raw` as a value of `type`; an empty string when it was, else
// what is wrong with it. Only text that cannot change the statements
// around it gets through: numbers alone, strings re-quoted.
std::string write_value(classic_writer& w, field_type type, std::string_view raw) {
    switch (type) {
    case field_type::sfbool: {
        const std::string_view v = trim(raw);
        if (v == "true" || v == "TRUE") w.word("TRUE");
        else if (v == "false" || v == "FALSE") w.word("FALSE");
        else return "expected true or false";
        return {};
    }
    case field_type::sfstring:
        w.string(raw);
        return {};
    case field_type::mfstring:
        if (quoted_strings(raw)) {
            w.word("[");
            w.word(raw);
            w.word("]");
        } else if (raw.find('"') == std::string_view::npos) {
            // A single string written without its quotes, as many
            // exporters do for urls.
            w.word("[");
            w.string(trim(raw));
            w.word("]");
        } else {
            return "expected quoted strings";
        }
        return {};
    case field_type::sfnode:
    case field_type::mfnode:
        if (trim(raw) == "NULL" || trim(raw).empty()) {
            w.word(type == field_type::sfnode ? "NULL" : "[]");
            return {};
        }
        return "nodes are given as child elements";
    default:
        if (!numeric_text(raw)) return "expected numbers";
        if (is_list(type)) {
            w.word("[");
            w.word(raw);
            w.word("]");
        } else {
            w.word(raw);
        }
        return {};
    }
}

// DEF, USE, PROTO, field and ROUTE names: one word the parser takes as a
// name, nothing that could end a statement.
bool plain_name(std::string_view n) {
    if (n.empty()) return false;
    const char c0 = n[0];
    if ((c0 >= '0' && c0 <= '9') || c0 == '-' || c0 == '+') return false;
    for (char c : n) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || c == '"' || c == '\'' || c == '#' || c == ',' || c == '.' || c == '[' ||
            c == ']' || c == '{' || c == '}' || c == '\\' || u == 0x7f)
            return false;
    }
    return true;
}

// ---- the element stack ---------------------------------------------------

enum class kind {
    document,        // <X3D>, <head>: nothing of their own to write
    statements,      // <Scene>, <ProtoBody>: nodes, ROUTEs and PROTOs follow
    node,            // a node or a ProtoInstance
    proto_declare,
    proto_interface,
    extern_proto,
    field,           // <field> of an interface or a Script, <fieldValue>
    is,
    skipped,         // an element whose contents are not read
};

// A field's type and access, as a node's or a PROTO's interface says.
struct field_info {
    field_type type;
    field_access access;
};
using field_table = std::map<std::string, field_info, std::less<>>;

struct frame {
    kind k = kind::document;
    std::string type;                   // node type, PROTO name
    std::shared_ptr<const node_type> builtin;
    const field_table* declared = nullptr;   // a ProtoInstance's interface
    field_table own;                    // a Script's declared fields
    std::string open_list;              // the MFNode field whose '[' is open
    field_type value_type = field_type::sfnode;  // of a <field> or <fieldValue> holding nodes
    bool holds_nodes = false;
    int node_values = 0;
    bool interface_written = false;     // of a ProtoDeclare
    bool body_written = false;
    bool script = false;
    std::string script_text;            // a Script's CDATA source
    std::string script_urls;            // its url attribute, written after the source
    std::string extern_urls;            // an ExternProtoDeclare's url attribute
};

const char* attribute(const XML_Char** atts, std::string_view name) {
    for (int i = 0; atts[i]; i += 2)
        if (name == atts[i]) return atts[i + 1];
    return nullptr;
}

// Attributes of every element that carry no field.
bool structural_attribute(std::string_view a) {
    return a == "DEF" || a == "USE" || a == "containerField" || a == "class" || a == "id" ||
           a == "style" || a.substr(0, 5) == "xmlns" || a.substr(0, 4) == "xsd:";
}

class transcoder {
public:
    transcoder(const std::string& name, vrml::session& s) : file_(name), s_(s) {}

    bool run(std::string_view text) {
        std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> p(
            XML_ParserCreate("UTF-8"), XML_ParserFree);
        if (!p) {
            s_.fail(file_, 0, 0, "out of memory for the XML parser");
            return false;
        }
        parser_ = p.get();
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &transcoder::on_start, &transcoder::on_end);
        XML_SetCharacterDataHandler(parser_, &transcoder::on_text);
        // No entity may be declared: external ones would read other files
        // and nested internal ones explode (a "billion laughs" document).
        XML_SetEntityDeclHandler(parser_, &transcoder::on_entity);
        XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
        stack_.push_back(frame{});

        // Parsed in pieces: expat's lengths are ints.
        constexpr std::size_t piece = std::size_t(1) << 24;
        std::size_t at = 0;
        do {
            const std::size_t n = std::min(piece, text.size() - at);
            const bool last = at + n == text.size();
            if (XML_Parse(parser_, text.data() + at, static_cast<int>(n), last) != XML_STATUS_OK) {
                report_xml_error();
                return false;
            }
            at += n;
        } while (at < text.size());
        if (!saw_root_) {
            s_.fail(file_, 1, 1, "not an X3D document: no <X3D> element");
            return false;
        }
        return true;
    }

    std::string take() { return w_.take(); }

private:
    // ---- expat's callbacks --------------------------------------------

    static void XMLCALL on_start(void* self, const XML_Char* name, const XML_Char** atts) {
        static_cast<transcoder*>(self)->start(name, atts);
    }
    static void XMLCALL on_end(void* self, const XML_Char*) { static_cast<transcoder*>(self)->end(); }
    static void XMLCALL on_text(void* self, const XML_Char* s, int len) {
        frame& f = static_cast<transcoder*>(self)->stack_.back();
        if (f.script) f.script_text.append(s, static_cast<std::size_t>(len));
    }
    static void XMLCALL on_entity(void* self, const XML_Char*, int, const XML_Char*, int,
                                  const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
        auto* t = static_cast<transcoder*>(self);
        t->refused_ = "entity declarations are not allowed";
        XML_StopParser(t->parser_, XML_FALSE);
    }

    void report_xml_error() {
        // A refusal of ours points at the element it refused.
        const bool ours = !refused_.empty() && refused_line_ > 0;
        const int line = ours ? refused_line_ : static_cast<int>(XML_GetCurrentLineNumber(parser_));
        const int column = ours ? refused_column_ : static_cast<int>(XML_GetCurrentColumnNumber(parser_)) + 1;
        const std::string why = !refused_.empty() ? refused_
                                                  : XML_ErrorString(XML_GetErrorCode(parser_));
        s_.fail(file_, line, column, why);
    }

    void fail_here(const std::string& why) {
        refused_ = why;
        refused_line_ = line_;
        refused_column_ = column_;
        XML_StopParser(parser_, XML_FALSE);
    }

    void warn(const std::string& message) { s_.warn(file_, line_, column_, message); }

    void push(kind k) {
        frame f;
        f.k = k;
        stack_.push_back(std::move(f));
    }

    // ---- elements -----------------------------------------------------

    void start(std::string_view name, const XML_Char** atts) {
        line_ = static_cast<int>(XML_GetCurrentLineNumber(parser_));
        column_ = static_cast<int>(XML_GetCurrentColumnNumber(parser_)) + 1;
        if (stack_.size() > static_cast<std::size_t>(vrml::max_nesting_depth))
            return fail_here("elements nest deeper than " + std::to_string(vrml::max_nesting_depth) +
                             " levels");
        frame& parent = stack_.back();
        const kind pk = parent.k;
        if (pk == kind::skipped) return push(kind::skipped);

        if (!saw_root_) {
            if (name != "X3D") return fail_here("not an X3D document: the root element is <" +
                                                std::string(name) + ">");
            saw_root_ = true;
            return push(kind::document);
        }
        if (name == "head" || name == "component" || name == "unit" || name == "meta") {
            if (pk != kind::document) return skip("<" + std::string(name) + "> outside <head>");
            if (name == "meta") meta(atts);
            if (name == "unit")
                warn("<unit> is not supported; the world is read in the standard units");
            return push(name == "head" ? kind::document : kind::skipped);
        }
        if (name == "Scene") {
            if (pk != kind::document) return skip("<Scene> inside another element");
            return push(kind::statements);
        }
        if (name == "ROUTE") return route(parent, atts);
        if (name == "ProtoDeclare") return proto_declare(parent, atts);
        if (name == "ProtoInterface") return proto_interface(parent);
        if (name == "ProtoBody") return proto_body(parent);
        if (name == "ExternProtoDeclare") return extern_proto(parent, atts);
        if (name == "field") return field_element(parent, atts);
        if (name == "fieldValue") return field_value(parent, atts);
        if (name == "IS") {
            if (pk != kind::node) return skip("<IS> outside a node");
            close_list(parent);
            return push(kind::is);
        }
        if (name == "connect") return connect(parent, atts);
        if (name == "IMPORT" || name == "EXPORT") {
            warn("<" + std::string(name) + "> is not supported, ignored");
            return push(kind::skipped);
        }
        if (name == "ProtoInstance") return proto_instance(parent, atts);
        node_element(parent, name, atts);
    }

    void end() {
        frame f = std::move(stack_.back());
        stack_.pop_back();
        switch (f.k) {
        case kind::node:
            close_list(f);
            if (f.script) write_script_urls(f);
            w_.word("}");
            break;
        case kind::field:
            if (f.holds_nodes) {
                if (f.value_type == field_type::mfnode) w_.word("]");
                else if (f.node_values == 0) w_.word("NULL");
            }
            break;
        case kind::proto_interface:
            w_.word("]");
            stack_.back().interface_written = true;
            break;
        case kind::statements:
            if (stack_.back().k == kind::proto_declare) {
                w_.word("}");
                stack_.back().body_written = true;
            }
            break;
        case kind::proto_declare:
            if (!f.interface_written) w_.word("[ ]");
            if (!f.body_written) w_.word("{ }");
            break;
        case kind::extern_proto:
            w_.word("]");
            if (f.extern_urls.empty() || !write_value(w_, field_type::mfstring, f.extern_urls).empty())
                w_.word("[]");
            break;
        default:
            break;
        }
    }

    void skip(const std::string& why) {
        warn(why + ", skipped");
        push(kind::skipped);
    }

    void meta(const XML_Char** atts) {
        const char* name = attribute(atts, "name");
        const char* content = attribute(atts, "content");
        if (!name || !content) return;
        w_.at(line_, column_);
        w_.word("META");
        w_.string(name);
        w_.string(content);
    }

    // Where a statement may stand: the scene, a PROTO body, or a node's
    // body (ROUTEs and PROTOs only).
    bool statement_place(frame& parent) {
        if (parent.k == kind::node) close_list(parent);
        return parent.k == kind::statements || parent.k == kind::node;
    }

    void close_list(frame& f) {
        if (f.open_list.empty()) return;
        w_.word("]");
        f.open_list.clear();
    }

    void route(frame& parent, const XML_Char** atts) {
        push(kind::skipped);
        if (!statement_place(parent)) return warn("<ROUTE> outside the scene or a PROTO body, skipped");
        const char* ends[4] = {attribute(atts, "fromNode"), attribute(atts, "fromField"),
                               attribute(atts, "toNode"), attribute(atts, "toField")};
        for (const char* e : ends)
            if (!e || !plain_name(e))
                return warn("<ROUTE> needs fromNode, fromField, toNode and toField names, skipped");
        w_.at(line_, column_);
        w_.word("ROUTE");
        w_.word(std::string(ends[0]) + "." + ends[1]);
        w_.word("TO");
        w_.word(std::string(ends[2]) + "." + ends[3]);
    }

    void proto_declare(frame& parent, const XML_Char** atts) {
        const char* name = attribute(atts, "name");
        if (!statement_place(parent)) return skip("<ProtoDeclare> outside the scene or a PROTO body");
        if (!name || !plain_name(name)) return skip("<ProtoDeclare> without a valid name");
        w_.at(line_, column_);
        w_.word("PROTO");
        w_.word(name);
        push(kind::proto_declare);
        stack_.back().type = name;
        protos_[name].clear();
    }

    void proto_interface(frame& parent) {
        if (parent.k != kind::proto_declare || parent.interface_written || parent.body_written)
            return skip("<ProtoInterface> out of place");
        w_.at(line_, column_);
        w_.word("[");
        push(kind::proto_interface);
        stack_.back().type = parent.type;
    }

    void proto_body(frame& parent) {
        if (parent.k != kind::proto_declare || parent.body_written) return skip("<ProtoBody> out of place");
        w_.at(line_, column_);
        if (!parent.interface_written) {
            w_.word("[ ]");
            parent.interface_written = true;
        }
        w_.word("{");
        push(kind::statements);
    }

    void extern_proto(frame& parent, const XML_Char** atts) {
        const char* name = attribute(atts, "name");
        if (!statement_place(parent)) return skip("<ExternProtoDeclare> outside the scene or a PROTO body");
        if (!name || !plain_name(name)) return skip("<ExternProtoDeclare> without a valid name");
        w_.at(line_, column_);
        w_.word("EXTERNPROTO");
        w_.word(name);
        w_.word("[");
        push(kind::extern_proto);
        stack_.back().type = name;
        if (const char* url = attribute(atts, "url")) stack_.back().extern_urls = url;
        protos_[name].clear();
    }

    // <field name type accessType value>: a PROTO's or EXTERNPROTO's
    // interface, or a Script's own.
    void field_element(frame& parent, const XML_Char** atts) {
        const bool interface = parent.k == kind::proto_interface || parent.k == kind::extern_proto;
        if (!interface && !(parent.k == kind::node && parent.script))
            return skip("<field> outside a PROTO interface or a Script");
        const char* name = attribute(atts, "name");
        const char* type_name = attribute(atts, "type");
        const char* access_name = attribute(atts, "accessType");
        field_type type;
        field_access access = field_access::field;
        if (!name || !plain_name(name)) return skip("<field> without a valid name");
        if (!type_name || !(vrml::field_type_from_name(type_name, type) || extra_field_type(type_name, type)))
            return skip("<field> '" + std::string(name) + "' of unsupported type '" +
                        (type_name ? type_name : "") + "'");
        if (access_name && !access_from_keyword(access_name, access))
            return skip("<field> '" + std::string(name) + "' with unknown accessType '" + access_name + "'");
        if (parent.k == kind::node) close_list(parent);

        (parent.k == kind::node ? parent.own : protos_[parent.type])[name] = {type, access};
        w_.at(line_, column_);
        w_.word(access_keyword(access));
        w_.word(vrml::field_type_name(type));
        w_.word(name);
        push(kind::field);
        if (parent.k == kind::extern_proto || !carries_value(access)) return;
        const char* value = attribute(atts, "value");
        if (is_node_type(type)) {
            if (value && !write_value(w_, type, value).empty()) w_.word(blank_text(type));
            if (value) return;
            open_node_value(stack_.back(), type);
            return;
        }
        if (!value) return w_.word(blank_text(type));
        const std::string problem = write_value(w_, type, value);
        if (!problem.empty()) {
            warn(problem + " in field '" + std::string(name) + "'");
            w_.word(blank_text(type));
        }
    }

    static const char* access_keyword(field_access a) {
        switch (a) {
        case field_access::field: return "initializeOnly";
        case field_access::exposed_field: return "inputOutput";
        case field_access::event_in: return "inputOnly";
        case field_access::event_out: return "outputOnly";
        }
        return "initializeOnly";
    }

    void open_node_value(frame& f, field_type type) {
        f.holds_nodes = true;
        f.value_type = type;
        if (type == field_type::mfnode) w_.word("[");
    }

    void field_value(frame& parent, const XML_Char** atts) {
        if (parent.k != kind::node || !parent.declared) return skip("<fieldValue> outside a ProtoInstance");
        const char* name = attribute(atts, "name");
        if (!name) return skip("<fieldValue> without a name");
        auto it = parent.declared->find(name);
        if (it == parent.declared->end() || !plain_name(name))
            return skip("<fieldValue> '" + std::string(name) + "': no such field of " + parent.type);
        close_list(parent);
        const field_info& info = it->second;
        w_.at(line_, column_);
        const char* value = attribute(atts, "value");
        push(kind::field);
        if (is_node_type(info.type) && !value) {
            w_.word(name);
            open_node_value(stack_.back(), info.type);
            return;
        }
        if (!value) return;
        w_.word(name);
        const std::string problem = write_value(w_, info.type, value);
        if (!problem.empty()) {
            warn(problem + " in fieldValue '" + std::string(name) + "'");
            w_.word(blank_text(info.type));
        }
    }

    void connect(frame& parent, const XML_Char** atts) {
        push(kind::skipped);
        if (parent.k != kind::is) return warn("<connect> outside <IS>, skipped");
        const char* node_field = attribute(atts, "nodeField");
        const char* proto_field = attribute(atts, "protoField");
        if (!node_field || !proto_field || !plain_name(node_field) || !plain_name(proto_field))
            return warn("<connect> needs nodeField and protoField names, skipped");
        const frame& owner = stack_[stack_.size() - 3];
        w_.at(line_, column_);
        w_.word(vrml_field_name(owner.type, node_field));
        w_.word("IS");
        w_.word(proto_field);
    }

    // The type and access of field `name` of the node in frame `f`.
    const field_info* find_field(const frame& f, std::string_view name) {
        if (auto it = f.own.find(name); it != f.own.end()) return &it->second;
        if (f.declared) {
            auto it = f.declared->find(name);
            return it == f.declared->end() ? nullptr : &it->second;
        }
        if (!f.builtin) return nullptr;
        const int i = f.builtin->field_index(name);
        if (i < 0) return nullptr;
        const field_decl& d = f.builtin->fields[static_cast<std::size_t>(i)];
        scratch_ = {d.type, d.access};
        return &scratch_;
    }

    // Opens the place a child node goes in `parent`: a statement, a
    // field of a node, the value of a <field> or <fieldValue>. False
    // (with the child skipped) when it may not stand there.
    bool place_child(frame& parent, std::string_view element, std::string_view container) {
        if (parent.k == kind::statements) return true;
        if (parent.k == kind::field && parent.holds_nodes) {
            if (parent.value_type == field_type::sfnode && parent.node_values > 0) {
                skip("a second node in a single-node field");
                return false;
            }
            ++parent.node_values;
            return true;
        }
        if (parent.k != kind::node) {
            skip("<" + std::string(element) + "> out of place");
            return false;
        }
        const std::string field(vrml_field_name(parent.type, container));
        const field_info* info = find_field(parent, field);
        if (!info || !is_node_type(info->type) || !carries_value(info->access)) {
            if (container == "metadata" || ignored_field(parent.type, container)) {
                push(kind::skipped);
            } else {
                skip("<" + std::string(element) + ">: containerField '" + std::string(container) +
                     "' is not a node field of " + parent.type);
            }
            return false;
        }
        if (info->type == field_type::mfnode) {
            if (parent.open_list != field) {
                close_list(parent);
                w_.at(line_, column_);
                w_.word(field);
                w_.word("[");
                parent.open_list = field;
            }
        } else {
            close_list(parent);
            w_.at(line_, column_);
            w_.word(field);
        }
        return true;
    }

    // USE, or DEF and the opening of the body: false after a USE, which
    // has no body.
    bool open_node(const XML_Char** atts, std::string_view type) {
        const char* use = attribute(atts, "USE");
        const char* def = attribute(atts, "DEF");
        w_.at(line_, column_);
        if (use) {
            if (plain_name(use)) {
                w_.word("USE");
                w_.word(use);
            } else {
                warn("USE of an invalid name '" + std::string(use) + "'");
                w_.word("NULL");
            }
            push(kind::skipped);
            return false;
        }
        if (def && plain_name(def)) {
            w_.word("DEF");
            w_.word(def);
        } else if (def) {
            warn("invalid DEF name '" + std::string(def) + "', ignored");
        }
        w_.word(type);
        w_.word("{");
        return true;
    }

    void proto_instance(frame& parent, const XML_Char** atts) {
        const char* name = attribute(atts, "name");
        auto proto = name ? protos_.find(name) : protos_.end();
        if (proto == protos_.end())
            return skip("<ProtoInstance> of undeclared PROTO '" + std::string(name ? name : "") + "'");
        const char* container = attribute(atts, "containerField");
        if (!place_child(parent, "ProtoInstance", container ? container : "children")) return;
        if (!open_node(atts, name)) return;
        push(kind::node);
        stack_.back().type = name;
        stack_.back().declared = &proto->second;
    }

    void node_element(frame& parent, std::string_view name, const XML_Char** atts) {
        std::shared_ptr<const node_type> type = find_node_type(name);
        if (!type) type = find_extra_node_type(name);
        if (!type) {
            if (silent_node_type(name)) return push(kind::skipped);
            if (reported_.insert(std::string(name)).second)
                warn("X3D node type '" + std::string(name) + "' is not supported, skipped");
            return push(kind::skipped);
        }
        const char* container = attribute(atts, "containerField");
        if (!place_child(parent, name, container ? std::string_view(container) : default_container_field(name)))
            return;
        if (!open_node(atts, name)) return;
        push(kind::node);
        frame& f = stack_.back();
        f.type = std::string(name);
        f.builtin = type;
        f.script = name == "Script";
        for (int i = 0; atts[i]; i += 2) attribute_value(f, atts[i], atts[i + 1]);
    }

    void attribute_value(frame& f, std::string_view attr, std::string_view value) {
        if (structural_attribute(attr)) return;
        const std::string field(vrml_field_name(f.type, attr));
        const field_info* info = plain_name(field) ? find_field(f, field) : nullptr;
        if (!info) {
            if (!ignored_field(f.type, attr))
                warn("unknown field '" + std::string(attr) + "' in " + f.type + ", skipped");
            return;
        }
        if (!carries_value(info->access))
            return warn("'" + field + "' of " + f.type + " takes no value");
        if (f.script && field == "url") {
            f.script_urls = std::string(value);
            return;
        }
        const field_type type = info->type;
        // Checked apart first, so that a bad value leaves no field name behind.
        classic_writer probe;
        const std::string problem = write_value(probe, type, value);
        if (!problem.empty()) return warn(problem + " in field '" + std::string(attr) + "' of " + f.type);
        w_.word(field);
        write_value(w_, type, value);
    }

    // A Script's url: the source of its CDATA first, then its url list.
    void write_script_urls(const frame& f) {
        std::string_view source = trim(f.script_text);
        const bool has_source = !source.empty();
        if (!has_source && f.script_urls.empty()) return;
        w_.word("url");
        w_.word("[");
        if (has_source) {
            std::string text;
            constexpr std::string_view ecma = "ecmascript:";
            if (source.substr(0, ecma.size()) == ecma) text = "javascript:" + std::string(source.substr(ecma.size()));
            else if (source.substr(0, 11) == "javascript:" || source.substr(0, 11) == "vrmlscript:") text = source;
            else text = "javascript:" + std::string(source);
            w_.string(text);
        }
        if (!f.script_urls.empty()) {
            if (quoted_strings(f.script_urls)) w_.word(f.script_urls);
            else if (f.script_urls.find('"') == std::string::npos) w_.string(trim(f.script_urls));
            else warn("expected quoted strings in field 'url' of Script");
        }
        w_.word("]");
    }

    const std::string& file_;
    vrml::session& s_;
    XML_Parser parser_ = nullptr;
    classic_writer w_;
    std::deque<frame> stack_;  // a deque: frames stay put while children are pushed
    std::map<std::string, field_table, std::less<>> protos_;
    std::set<std::string> reported_;
    field_info scratch_{field_type::sfnode, field_access::field};
    std::string refused_;
    int refused_line_ = 0;
    int refused_column_ = 0;
    bool saw_root_ = false;
    int line_ = 1;
    int column_ = 1;
};

}  // namespace

#endif  // ZENDRA_HAVE_EXPAT

bool transcode_xml(std::string_view text, const std::string& name, vrml::session& s,
                   std::string& classic) {
#if !ZENDRA_HAVE_EXPAT
    (void)text;
    (void)classic;
    s.fail(name, 1, 1, "this build reads no X3D XML files (expat was not found when it was built)");
    return false;
#else
    transcoder t(name, s);
    if (!t.run(text)) return false;
    classic = t.take();
    return true;
#endif
}

bool read_xml(std::string_view text, const std::string& name, vrml::session& s,
              vrml::parsed_file& out) {
    std::string classic;
    if (!transcode_xml(text, name, s, classic)) return false;
    const std::size_t start = classic.find('\n') + 1;
    return vrml::parse_world(classic, start, name, s, out, vrml::encoding::x3d_classic);
}

}  // namespace zendra::x3d
