/*
 * Rewrites an X3D XML world as Classic VRML text and hands that text to the VRML parser, so both
 * encodings end in one parser. libxml2's SAX callbacks drive a transcoder that keeps one stack
 * frame per open element; starting an element writes its opening and its attribute values, ending
 * it writes the closing brackets. The writer pads its output with newlines and spaces so that a
 * statement tends to land at its XML line and column, and parser messages then point into the XML
 * file. Attribute text is checked before it is written, and a value that fails is dropped or
 * replaced by a blank one with the structure kept whole. Without libxml2 the entry points remain
 * but report a failure.
 */
#include "x3d/xml_reader.h"

#if ZENDRA_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

#include <algorithm>
#include <cstring>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vrml/field_values.h"
#include "vrml/lexer.h"
#include "vrml/parser.h"
#include "nodes/x3d_names.h"
#include "nodes/triangle_sets.h"
#include "zendra/scene.h"

namespace zendra::x3d {

#if ZENDRA_HAVE_LIBXML2
namespace {

// ---- the Classic VRML text being written ---------------------------------

class classic_writer {
public:
    // The header has to stay exactly one line: line_ starts at 2 because of it, and read_xml()
    // starts parsing just after the first newline.
    classic_writer() { out_ = "#X3D V3.3 utf8\n"; }

    // Moves on to `line` and `column` of the XML file, where the next
    // statement's messages should point; never backwards.
    void at(int line, int column) {
        if (line_ < line) {
            out_.append(static_cast<std::size_t>(line - line_), '\n');
            line_ = line;
            column_ = 1;
        }
        // If the output has already run past this column, nothing is added and the statement
        // simply follows on; separate() still keeps the tokens apart.
        if (column_ < column) {
            out_.append(static_cast<std::size_t>(column - column_), ' ');
            column_ = column;
        }
    }

    // A token with no line break in it, set apart from the one before.
    void word(std::string_view text) {
        separate();
        out_ += text;
        column_ += static_cast<int>(text.size());
    }

    // Attribute text of numbers, with its line breaks made spaces (as
    // XML's attribute normalisation would), so that lines stay put. False,
    // with nothing written, when a byte of it cannot be part of a number.
    bool numbers(std::string_view text, std::string_view before, bool list);

    // A quoted VRML string holding `text` as it stands; line breaks are
    // kept (a script's source) and counted.
    void string(std::string_view text) {
        // Quotes and backslashes get a backslash in front, so a"b goes out as "a\"b" and the text
        // cannot close its own string early.
        separate();
        out_ += '"';
        for (char c : text) {
            if (c == '"' || c == '\\') out_ += '\\';
            out_ += c;
            if (c == '\n') {
                ++line_;
                column_ = 1;
            }
        }
        out_ += '"';
        column_ += 2;
    }

    // Strings already quoted and checked (quoted_strings): copied, line
    // breaks in them counted.
    void string_list(std::string_view text) {
        separate();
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

    // Moves the text out, so it is good for one call at the end.
    std::string take() { return std::move(out_); }

private:
    // Adds a space only when the last byte is neither a space nor a newline, so padding from at()
    // is not widened and the first token of a line keeps its column.
    void separate() {
        if (!out_.empty() && out_.back() != ' ' && out_.back() != '\n') {
            out_ += ' ';
            ++column_;
        }
    }

    std::string out_;
    int line_ = 2;  // the header is line 1
    int column_ = 1;
};

// ---- field values from attribute text ------------------------------------

// The bytes numbers are written with (hexadecimal pixels included) and
// separators, each mapped to what is written: line breaks become spaces;
// 0 for any other byte.
struct numeric_bytes {
    // Zero marks a byte that may not appear. A NUL byte in the text is refused by the same rule,
    // since it keeps its zero.
    char map[256] = {};
    numeric_bytes() {
        for (const char* p = "0123456789.-+,eExXabcdefABCDEF "; *p; ++p)
            map[static_cast<unsigned char>(*p)] = *p;
        for (const char* p = "\t\r\n"; *p; ++p) map[static_cast<unsigned char>(*p)] = ' ';
    }
};

bool classic_writer::numbers(std::string_view text, std::string_view before, bool list) {
    // The table is filled once, on the first call, and shared by every writer after that.
    static const numeric_bytes table;
    // Name, bracket and digits are written first and judged afterwards, so the length and column
    // from before them are kept for the way back.
    const std::size_t mark = out_.size();
    const int mark_column = column_;
    if (!before.empty()) word(before);
    if (list) word("[");
    separate();
    const std::size_t from = out_.size();
    out_.resize(from + text.size());
    char* to = &out_[from];
    // Bad bytes are gathered in a flag instead of leaving the loop, so a long point list is copied
    // and checked in one pass. Only the bytes are judged: 1.2.3 passes here and is left to the
    // parser.
    unsigned char bad = 0;
    for (char c : text) {
        const char m = table.map[static_cast<unsigned char>(c)];
        bad |= m == 0;
        *to++ = m;
    }
    if (bad) {
        // Cutting back to the mark also removes the field name and the '[', so a refused value
        // leaves no half statement behind.
        out_.resize(mark);
        column_ = mark_column;
        return false;
    }
    column_ += static_cast<int>(text.size());
    if (list) word("]");
    return true;
}

// Text of nothing but white space gives an empty view; otherwise the result points into `v` and
// lives no longer than it does.
std::string_view trim(std::string_view v) {
    const std::size_t a = v.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos) return {};
    const std::size_t b = v.find_last_not_of(" \t\r\n");
    return v.substr(a, b - a + 1);
}

// Only strings, to the end: a list as X3D writes it ("a" "b").
bool quoted_strings(std::string_view v) {
    // The parser's own lexer does the reading, so what counts as a string here is what counts as
    // one later, escapes included.
    vrml::lexer lex(v);
    while (lex.peek().kind == vrml::token_kind::string) lex.take();
    return lex.peek().kind == vrml::token_kind::end;
}

// Rests on the order of the enum: mfcolor and whatever follows it are taken as list types, so a
// new single-valued type has to go before mfcolor.
bool is_list(field_type t) { return static_cast<int>(t) >= static_cast<int>(field_type::mfcolor); }

bool is_node_type(field_type t) { return t == field_type::sfnode || t == field_type::mfnode; }

// The two event accesses are left out: they name a place to send to or from and hold nothing that
// could be written.
bool carries_value(field_access a) {
    return a == field_access::field || a == field_access::exposed_field;
}

// The value an interface field holds when its element gives none.
const char* blank_text(field_type t) {
    // Single-valued types each need their own literal, while every type not named here gets the
    // empty list.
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
std::string write_value(classic_writer& w, field_type type, std::string_view raw,
                        std::string_view before = {}) {
    // The field's name goes out only with a value that does.
    const auto lead = [&] {
        if (!before.empty()) w.word(before);
    };
    // Each failing case returns before anything is written, or takes it back, so after an error
    // the caller may write blank_text() in its place or go on to the next field.
    switch (type) {
    case field_type::sfbool: {
        const std::string_view v = trim(raw);
        const bool yes = v == "true" || v == "TRUE";
        if (!yes && v != "false" && v != "FALSE") return "expected true or false";
        lead();
        w.word(yes ? "TRUE" : "FALSE");
        return {};
    }
    case field_type::sfstring:
        lead();
        w.string(raw);
        return {};
    case field_type::mfstring:
        // Three cases: "a" "b" is copied between brackets as it is; a text without any quote, such
        // as texture.png, becomes the one string "texture.png"; anything else with a quote in it
        // is refused.
        if (quoted_strings(raw)) {
            lead();
            w.word("[");
            w.string_list(raw);
            w.word("]");
        } else if (raw.find('"') == std::string_view::npos) {
            // A single string written without its quotes, as many
            // exporters do for urls.
            lead();
            w.word("[");
            w.string(trim(raw));
            w.word("]");
        } else {
            return "expected quoted strings";
        }
        return {};
    case field_type::sfnode:
    case field_type::mfnode:
        // As an attribute only the absence of a node can be given: NULL or blank text becomes NULL
        // for a single node and [] for a list.
        if (trim(raw) == "NULL" || trim(raw).empty()) {
            lead();
            w.word(type == field_type::sfnode ? "NULL" : "[]");
            return {};
        }
        return "nodes are given as child elements";
    default:
        // The name is passed on instead of being written by lead(), because numbers() learns
        // whether the value is good only after writing it and must be able to take the name back
        // too.
        if (!w.numbers(raw, before, is_list(type))) return "expected numbers";
        return {};
    }
}

// DEF, USE, PROTO, field and ROUTE names: one word the parser takes as a
// name, nothing that could end a statement.
bool plain_name(std::string_view n) {
    if (n.empty()) return false;
    const char c0 = n[0];
    // A leading digit or sign would make the lexer see the start of a number, so 2nd and -x are
    // refused while x-2 is accepted.
    if ((c0 >= '0' && c0 <= '9') || c0 == '-' || c0 == '+') return false;
    for (char c : n) {
        const auto u = static_cast<unsigned char>(c);
        // Refusing '.' also matters to route(), which joins node and field with a dot: each end
        // then has exactly one. Bytes above 0x7f pass, so UTF-8 names work.
        if (u <= ' ' || c == '"' || c == '\'' || c == '#' || c == ',' || c == '.' || c == '[' ||
            c == ']' || c == '{' || c == '}' || c == '\\' || u == 0x7f)
            return false;
    }
    // Keywords are not looked for here; the test is on the bytes of the name alone.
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

// What has to be remembered between an element's start and its end. Which members mean anything
// depends on `k`: the value members belong to a field, the written flags to a ProtoDeclare, the
// script members to a Script.
struct frame {
    kind k = kind::document;
    std::string type;                   // node type, PROTO name
    std::shared_ptr<const node_type> builtin;
    const field_table* declared = nullptr;   // a ProtoInstance's interface
    field_table own;                    // a Script's declared fields
    std::string open_list;              // the MFNode field whose '[' is open
    field_type value_type = field_type::sfnode;  // of a <field> or <fieldValue> holding nodes
    bool holds_nodes = false;
    // Counts the nodes placed so far: a single-node field refuses its second one, and end() writes
    // NULL if the count is still 0.
    int node_values = 0;
    bool interface_written = false;     // of a ProtoDeclare
    bool body_written = false;
    bool script = false;
    std::string script_text;            // a Script's CDATA source
    std::string script_urls;            // its url attribute, written after the source
    std::string extern_urls;            // an ExternProtoDeclare's url attribute
};

// Both views point into libxml2's memory and hold only while the start callback runs; the value
// has no terminating NUL.
struct attribute_value_pair {
    std::string_view name;
    std::string_view value;
};
using attribute_list = std::vector<attribute_value_pair>;



// Attributes of every element that carry no field ("style" excepted where
// the node has a field of that name: FontStyle's BOLD, ITALIC).
bool structural_attribute(std::string_view a) {
    return a == "DEF" || a == "USE" || a == "containerField" || a == "class" || a == "id" ||
           a == "style" || a.substr(0, 5) == "xmlns" || a.substr(0, 4) == "xsd:";
}

// Every element started pushes exactly one frame, even when it is skipped or written in full at
// once, and every end pops one. A path through start() that pushed none or two would pair later
// ends with the wrong frames; only a refusal, which stops the parser, pushes nothing.
class transcoder {
public:
    transcoder(const std::string& name, vrml::session& s) : file_(name), s_(s) {}

    bool run(std::string_view text) {
        // Kept as a view for locate(), so the text has to stay in place until the parse is over.
        text_ = text;
        xmlSAXHandler sax;
        std::memset(&sax, 0, sizeof sax);
        // Without this mark libxml2 would not call the namespace-aware element callbacks or the
        // structured error one set below.
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = &transcoder::on_start;
        sax.endElementNs = &transcoder::on_end;
        sax.characters = &transcoder::on_text;
        // CDATA and plain text take the same path, so a Script's source is collected whichever way
        // the file wraps it.
        sax.cdataBlock = &transcoder::on_text;
        // No entity may be declared: external ones would read other files
        // and nested internal ones explode (a "billion laughs" document).
        sax.entityDecl = &transcoder::on_entity;
        sax.serror = &transcoder::on_error;
        // The parser makes a document of its own to keep a DTD's entities
        // in, even for SAX callers, and leaves it to them.
        const auto free_context = [](xmlParserCtxtPtr c) {
            if (c->myDoc) xmlFreeDoc(c->myDoc);
            xmlFreeParserCtxt(c);
        };
        std::unique_ptr<xmlParserCtxt, decltype(free_context)> ctxt(
            xmlCreatePushParserCtxt(&sax, this, nullptr, 0, file_.c_str()), free_context);
        if (!ctxt) {
            s_.fail(file_, 0, 0, "out of memory for the XML parser");
            return false;
        }
        ctxt_ = ctxt.get();
        // Never the network, never an external DTD; attributes may be
        // long (a mesh's points), the file's size is bounded already.
        xmlCtxtUseOptions(ctxt_, XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOWARNING);
        // A base frame below the root element, so that stack_.back() is valid in start() and still
        // is in end() after the root's own frame has been popped.
        stack_.push_back(frame{});

        // Parsed in pieces: libxml2's lengths are ints.
        constexpr std::size_t piece = std::size_t(1) << 24;
        std::size_t at = 0;
        // A do loop, so that an empty text still makes one call with `last` set and the parser can
        // complain. A text of 40 MiB goes in as 16, 16 and 8 MiB, the third being last; one of
        // exactly 32 MiB ends with its second piece.
        do {
            const std::size_t n = std::min(piece, text.size() - at);
            const int last = at + n == text.size();
            const int status = xmlParseChunk(ctxt_, text.data() + at, static_cast<int>(n), last);
            // Any of the three ends the run: the parser's status, a refusal made by fail_here(),
            // or an error noted by on_error().
            if (status != 0 || !refused_.empty() || !xml_error_.empty()) {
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

    // Holds a complete world only after run() has returned true; after a failure the text stops
    // wherever the parse did.
    std::string take() { return w_.take(); }

private:
    // ---- libxml2's callbacks ------------------------------------------

    static void on_start(void* self, const xmlChar* name, const xmlChar*, const xmlChar*, int,
                         const xmlChar**, int count, int, const xmlChar** atts) {
        auto* t = static_cast<transcoder*>(self);
        // The vector is reused from element to element, which saves allocating it anew for each
        // one.
        t->attributes_.clear();
        // Five pointers an attribute: name, prefix, URI, value, value end.
        for (int i = 0; i < count; ++i) {
            const xmlChar* const* a = atts + 5 * i;
            if (a[1]) continue;  // xsd: and other prefixed attributes are not fields
            t->attributes_.push_back({reinterpret_cast<const char*>(a[0]),
                                      std::string_view(reinterpret_cast<const char*>(a[3]),
                                                       static_cast<std::size_t>(a[4] - a[3]))});
        }
        t->start(reinterpret_cast<const char*>(name));
    }
    static void on_end(void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
        static_cast<transcoder*>(self)->end();
    }
    static void on_text(void* self, const xmlChar* s, int len) {
        // The parser may deliver one text in several pieces, so they are appended. Text under any
        // frame but a Script's own is dropped, the white space between elements included.
        frame& f = static_cast<transcoder*>(self)->stack_.back();
        if (f.script) f.script_text.append(reinterpret_cast<const char*>(s), static_cast<std::size_t>(len));
    }
    static void on_entity(void* self, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
        auto* t = static_cast<transcoder*>(self);
        t->locate();
        t->fail_here("entity declarations are not allowed");
    }
    static void on_error(void* self, xmlErrorPtr e) {
        auto* t = static_cast<transcoder*>(self);
        // The first error is kept because later ones tend to follow from it; warnings are below
        // XML_ERR_ERROR and do not stop the load.
        if (!e || e->level < XML_ERR_ERROR || !t->xml_error_.empty()) return;
        // libxml2 ends its messages with a newline, which is cut off below so that the message
        // fits the session's own form.
        std::string message = e->message ? e->message : "malformed XML";
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        t->xml_error_ = message;
        t->xml_error_line_ = e->line;
        // libxml2 puts the column of a parse error in int2; it can be 0, which report_xml_error()
        // raises to 1.
        t->xml_error_column_ = e->int2;
    }

    void report_xml_error() {
        // A refusal goes first: stopping the parser makes it return an error status as well, and
        // that would hide the real reason.
        if (!refused_.empty()) return s_.fail(file_, refused_line_, refused_column_, refused_);
        if (xml_error_.empty()) xml_error_ = "malformed XML";
        s_.fail(file_, xml_error_line_, std::max(1, xml_error_column_), xml_error_);
    }

    void fail_here(const std::string& why) {
        // The first refusal wins. Its place is taken from line_ and column_, so locate() has to
        // have run for the element at fault.
        if (!refused_.empty()) return;
        refused_ = why;
        refused_line_ = line_;
        refused_column_ = column_;
        xmlStopParser(ctxt_);
    }

    // Finds the line and column where the element just read starts: the
    // '<' before the parser's place (an attribute cannot hold one).
    void locate() {
        // xmlByteConsumed() gives -1 when it cannot tell, hence the floor of 0; the cap keeps the
        // searches below inside the text.
        std::size_t here = std::min(static_cast<std::size_t>(std::max(0L, xmlByteConsumed(ctxt_))),
                                    text_.size());
        // Only an entity declaration inside the DTD comes here out of
        // order; its line is good enough from where the count stands.
        if (here > counted_) {
            const void* open = memrchr(text_.data() + counted_, '<', here - counted_);
            if (open) here = static_cast<std::size_t>(static_cast<const char*>(open) - text_.data());
        }
        // Counting resumes where the last call stopped, so the newlines of the whole file are
        // looked at once however many elements it has.
        const char* p = text_.data() + counted_;
        const char* const end = text_.data() + std::max(here, counted_);
        while (const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
            p = static_cast<const char*>(nl) + 1;
            ++counted_line_;
            // Start of the current line. For a line break at byte 5 and a '<' at byte 8,
            // line_begin_ becomes 6 and the column 8 - 6 + 1 = 3.
            line_begin_ = static_cast<std::size_t>(p - text_.data());
        }
        counted_ = std::max(here, counted_);
        here = counted_;
        line_ = counted_line_;
        // Columns are counted in bytes, so a UTF-8 character of two bytes before the element moves
        // it by two.
        column_ = static_cast<int>(here - line_begin_) + 1;
    }

    void warn(const std::string& message) { s_.warn(file_, line_, column_, message); }

    // The frame goes on top of its parent, and references to the parent stay good because the
    // stack is a deque; callers use theirs after this.
    void push(kind k) {
        frame f;
        f.k = k;
        stack_.push_back(std::move(f));
    }

    // ---- elements -----------------------------------------------------

    // The value of attribute `name` of the element being started, null
    // when it has none; valid until the next element starts.
    const char* attribute(const attribute_list& atts, std::string_view name) {
        for (const attribute_value_pair& a : atts)
            if (a.name == name) return asked_.emplace_back(a.value).c_str();
        return nullptr;
    }

    void start(std::string_view name) {
        const attribute_list& atts = attributes_;
        // Ends the life of the pointers attribute() gave out for the previous element. What must
        // last longer is copied into a frame, as extern_urls is.
        asked_.clear();
        locate();
        // The base frame is counted too, so exactly max_nesting_depth elements may be open and the
        // next one is refused. Skipped elements count as well, since this test comes before
        // theirs.
        if (stack_.size() > static_cast<std::size_t>(vrml::max_nesting_depth))
            return fail_here("elements nest deeper than " + std::to_string(vrml::max_nesting_depth) +
                             " levels");
        frame& parent = stack_.back();
        const kind pk = parent.k;
        // Everything below a skipped element is skipped without a further message; the warning for
        // the outer one, where there is one, is enough.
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
            // <head> gets a document frame so that its own children are accepted, while the other
            // three are done with and whatever they hold is passed over.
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
            // The connections are written as statements in the node's body, so a child list left
            // open before them has to be closed first.
            close_list(parent);
            return push(kind::is);
        }
        if (name == "connect") return connect(parent, atts);
        if (name == "IMPORT" || name == "EXPORT") {
            warn("<" + std::string(name) + "> is not supported, ignored");
            return push(kind::skipped);
        }
        if (name == "ProtoInstance") return proto_instance(parent, atts);
        // Any name not taken above is looked up as a node type.
        node_element(parent, name, atts);
    }

    void end() {
        // Popped before anything is written, so stack_.back() below is the parent and its flags
        // can be set.
        frame f = std::move(stack_.back());
        stack_.pop_back();
        switch (f.k) {
        case kind::node:
            // The order matters: the child list is closed first, then a Script's url goes into the
            // body, and the brace ends the node.
            close_list(f);
            if (f.script) write_script_urls(f);
            w_.word("}");
            break;
        case kind::field:
            // Finishes what open_node_value() began: the list gets its bracket, and a single-node
            // field without a child gets the NULL its declaration needs. Fields whose value came
            // from an attribute have holds_nodes unset and need nothing.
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
            // A Scene uses the same kind of frame but opened no brace, so only a body directly
            // under a ProtoDeclare writes one.
            if (stack_.back().k == kind::proto_declare) {
                w_.word("}");
                stack_.back().body_written = true;
            }
            break;
        case kind::proto_declare:
            // A PROTO needs both its interface and its body, so whichever the file left out is
            // written empty. With neither given the result is PROTO name [ ] { }.
            if (!f.interface_written) w_.word("[ ]");
            if (!f.body_written) w_.word("{ }");
            break;
        case kind::extern_proto:
            w_.word("]");
            // The url list follows the interface in the classic form, which is why it waited in
            // the frame. A missing or refused url becomes an empty list.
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

    void meta(const attribute_list& atts) {
        const char* name = attribute(atts, "name");
        const char* content = attribute(atts, "content");
        // A <meta> lacking either attribute leaves no trace, as META takes both strings.
        if (!name || !content) return;
        w_.at(line_, column_);
        w_.word("META");
        w_.string(name);
        w_.string(content);
    }

    // Where a statement may stand: the scene, a PROTO body, or a node's
    // body (ROUTEs and PROTOs only).
    bool statement_place(frame& parent) {
        // The list is closed before the answer is given, because a ROUTE or PROTO written between
        // its brackets would stand where nodes are expected.
        if (parent.k == kind::node) close_list(parent);
        return parent.k == kind::statements || parent.k == kind::node;
    }

    void close_list(frame& f) {
        // Does nothing when no list is open, so callers need not ask first.
        if (f.open_list.empty()) return;
        w_.word("]");
        f.open_list.clear();
    }

    void route(frame& parent, const attribute_list& atts) {
        // Pushed before any check, so each return below leaves the stack balanced; ROUTE is
        // written whole here and has nothing to do at its end.
        push(kind::skipped);
        if (!statement_place(parent)) return warn("<ROUTE> outside the scene or a PROTO body, skipped");
        const char* ends[4] = {attribute(atts, "fromNode"), attribute(atts, "fromField"),
                               attribute(atts, "toNode"), attribute(atts, "toField")};
        // All four names are checked before the first word goes out, so a bad ROUTE leaves no part
        // of itself in the text.
        for (const char* e : ends)
            if (!e || !plain_name(e))
                return warn("<ROUTE> needs fromNode, fromField, toNode and toField names, skipped");
        w_.at(line_, column_);
        w_.word("ROUTE");
        w_.word(std::string(ends[0]) + "." + ends[1]);
        w_.word("TO");
        w_.word(std::string(ends[2]) + "." + ends[3]);
    }

    void proto_declare(frame& parent, const attribute_list& atts) {
        const char* name = attribute(atts, "name");
        if (!statement_place(parent)) return skip("<ProtoDeclare> outside the scene or a PROTO body");
        if (!name || !plain_name(name)) return skip("<ProtoDeclare> without a valid name");
        w_.at(line_, column_);
        w_.word("PROTO");
        w_.word(name);
        push(kind::proto_declare);
        stack_.back().type = name;
        // Entered before the interface is read, so that <field> elements can fill it. Clearing
        // makes a second declaration of a name start afresh, while pointers to the table stay
        // valid because its map entry remains.
        protos_[name].clear();
    }

    void proto_interface(frame& parent) {
        // interface_written is set when the interface ends, so a second one is refused, and so is
        // one after the body, where the classic form has no place for it.
        if (parent.k != kind::proto_declare || parent.interface_written || parent.body_written)
            return skip("<ProtoInterface> out of place");
        w_.at(line_, column_);
        w_.word("[");
        push(kind::proto_interface);
        // field_element() files each field under this name, so the interface has to carry the name
        // of its PROTO.
        stack_.back().type = parent.type;
    }

    void proto_body(frame& parent) {
        if (parent.k != kind::proto_declare || parent.body_written) return skip("<ProtoBody> out of place");
        w_.at(line_, column_);
        // The interface comes before the body in the text, so an absent one is written empty here,
        // and the flag keeps end() from writing it again.
        if (!parent.interface_written) {
            w_.word("[ ]");
            parent.interface_written = true;
        }
        w_.word("{");
        push(kind::statements);
    }

    void extern_proto(frame& parent, const attribute_list& atts) {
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
    void field_element(frame& parent, const attribute_list& atts) {
        // Besides the two kinds of interface only a Script may declare fields; other nodes have a
        // fixed set.
        const bool interface = parent.k == kind::proto_interface || parent.k == kind::extern_proto;
        if (!interface && !(parent.k == kind::node && parent.script))
            return skip("<field> outside a PROTO interface or a Script");
        const char* name = attribute(atts, "name");
        const char* type_name = attribute(atts, "type");
        const char* access_name = attribute(atts, "accessType");
        field_type type;
        // Stands when the element has no accessType; an unknown accessType skips the field
        // instead.
        field_access access = field_access::field;
        if (!name || !plain_name(name)) return skip("<field> without a valid name");
        if (!type_name || !(vrml::field_type_from_name(type_name, type) || extra_field_type(type_name, type)))
            return skip("<field> '" + std::string(name) + "' of unsupported type '" +
                        (type_name ? type_name : "") + "'");
        if (access_name && !access_from_keyword(access_name, access))
            return skip("<field> '" + std::string(name) + "' with unknown accessType '" + access_name + "'");
        // A Script's declarations stand in its body, outside any child list. The field is then
        // recorded, in the Script's own table or the PROTO's, so that later attributes, children
        // and fieldValues can be checked against it.
        if (parent.k == kind::node) close_list(parent);

        (parent.k == kind::node ? parent.own : protos_[parent.type])[name] = {type, access};
        w_.at(line_, column_);
        w_.word(access_keyword(access));
        w_.word(vrml::field_type_name(type));
        w_.word(name);
        push(kind::field);
        // An EXTERNPROTO's interface lists no values and events have none, so the declaration is
        // complete. The frame is pushed already, so the element's end still finds it.
        if (parent.k == kind::extern_proto || !carries_value(access)) return;
        const char* value = attribute(atts, "value");
        if (is_node_type(type)) {
            // A value attribute that names a node cannot be used and becomes NULL or []. Since
            // holds_nodes stays unset, child elements are then refused; without the attribute they
            // supply the value.
            if (value && !write_value(w_, type, value).empty()) w_.word(blank_text(type));
            if (value) return;
            open_node_value(stack_.back(), type);
            return;
        }
        // The declaration's grammar wants a value here, so leaving it out would make the parser
        // take the next word for it.
        if (!value) return w_.word(blank_text(type));
        const std::string problem = write_value(w_, type, value);
        // write_value() wrote nothing on failure, so the blank value takes its place and the
        // declaration stays whole.
        if (!problem.empty()) {
            warn(problem + " in field '" + std::string(name) + "'");
            w_.word(blank_text(type));
        }
    }

    static const char* access_keyword(field_access a) {
        // These are X3D's words, to match the header; VRML97 calls the same four field,
        // exposedField, eventIn and eventOut.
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
        // Only a list opens a bracket; end() closes it by looking at the same value_type.
        if (type == field_type::mfnode) w_.word("[");
    }

    void field_value(frame& parent, const attribute_list& atts) {
        // `declared` is set for ProtoInstances alone, so an ordinary node is turned away here even
        // where it has a field of that name.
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
        // Without a value attribute the nodes come as child elements, and the field stays open for
        // them until its end.
        if (is_node_type(info.type) && !value) {
            w_.word(name);
            open_node_value(stack_.back(), info.type);
            return;
        }
        // Neither value nor nodes: the name has not been written yet, so the element leaves
        // nothing in the text.
        if (!value) return;
        w_.word(name);
        const std::string problem = write_value(w_, info.type, value);
        if (!problem.empty()) {
            warn(problem + " in fieldValue '" + std::string(name) + "'");
            w_.word(blank_text(info.type));
        }
    }

    void connect(frame& parent, const attribute_list& atts) {
        push(kind::skipped);
        if (parent.k != kind::is) return warn("<connect> outside <IS>, skipped");
        const char* node_field = attribute(atts, "nodeField");
        const char* proto_field = attribute(atts, "protoField");
        if (!node_field || !proto_field || !plain_name(node_field) || !plain_name(proto_field))
            return warn("<connect> needs nodeField and protoField names, skipped");
        // The stack ends with the node, its <IS> and the frame just pushed for <connect>. With six
        // frames the node is at 6 - 3 = 3.
        const frame& owner = stack_[stack_.size() - 3];
        w_.at(line_, column_);
        // The node's side is translated to the name the VRML parser knows, by the node's type; the
        // PROTO's side is the file's own name and is kept.
        w_.word(vrml_field_name(owner.type, node_field));
        w_.word("IS");
        w_.word(proto_field);
    }

    // The type and access of field `name` of the node in frame `f`.
    const field_info* find_field(const frame& f, std::string_view name) {
        // A Script's own declarations come first, then a PROTO's interface, which is the last word
        // for an instance, and then the built-in type.
        if (auto it = f.own.find(name); it != f.own.end()) return &it->second;
        if (f.declared) {
            auto it = f.declared->find(name);
            return it == f.declared->end() ? nullptr : &it->second;
        }
        if (!f.builtin) return nullptr;
        const int i = f.builtin->field_index(name);
        if (i < 0) return nullptr;
        const field_decl& d = f.builtin->fields[static_cast<std::size_t>(i)];
        // The built-in answer is put in one shared slot, so the pointer returned is good until the
        // next lookup of a built-in field.
        scratch_ = {d.type, d.access};
        return &scratch_;
    }

    // Opens the place a child node goes in `parent`: a statement, a
    // field of a node, the value of a <field> or <fieldValue>. False
    // (with the child skipped) when it may not stand there.
    bool place_child(frame& parent, std::string_view element, std::string_view container) {
        // A node among statements needs no field name, and its containerField is not looked at.
        if (parent.k == kind::statements) return true;
        if (parent.k == kind::field && parent.holds_nodes) {
            // A single-node field keeps its first child; later ones are skipped with a warning.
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
        // The field must exist, hold nodes and carry a value; a node cannot be given to an event.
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
            // Neighbouring children of one field share a bracket: two Shapes in a Group give
            // children [ Shape { } Shape { } ]. A child for another field closes the list and
            // opens its own.
            if (parent.open_list != field) {
                close_list(parent);
                w_.at(line_, column_);
                w_.word(field);
                w_.word("[");
                parent.open_list = field;
            }
        } else {
            // A single-node field named inside an open list would be read as one of its members,
            // so the list is closed first.
            close_list(parent);
            w_.at(line_, column_);
            w_.word(field);
        }
        return true;
    }

    // USE, or DEF and the opening of the body: false after a USE, which
    // has no body.
    bool open_node(const attribute_list& atts, std::string_view type) {
        const char* use = attribute(atts, "USE");
        const char* def = attribute(atts, "DEF");
        w_.at(line_, column_);
        // USE comes before DEF: with both given, the DEF is not written.
        if (use) {
            if (plain_name(use)) {
                w_.word("USE");
                w_.word(use);
            } else {
                warn("USE of an invalid name '" + std::string(use) + "'");
                // place_child() may have written a field name already, and NULL gives it a value.
                w_.word("NULL");
            }
            // Whatever a USE element contains is passed over, as the node was described where it
            // was defined.
            push(kind::skipped);
            return false;
        }
        // A DEF that is not a usable name costs the node its name but not its place in the world.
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

    void proto_instance(frame& parent, const attribute_list& atts) {
        const char* name = attribute(atts, "name");
        auto proto = name ? protos_.find(name) : protos_.end();
        // A missing name and an undeclared one end alike, so a PROTO has to be declared earlier in
        // the file than its instances.
        if (proto == protos_.end())
            return skip("<ProtoInstance> of undeclared PROTO '" + std::string(name ? name : "") + "'");
        const char* container = attribute(atts, "containerField");
        // The place comes before the node, since the field name and its bracket stand in front of
        // it. Either step returning false has pushed the frame for this element already.
        if (!place_child(parent, "ProtoInstance", container ? container : "children")) return;
        if (!open_node(atts, name)) return;
        push(kind::node);
        stack_.back().type = name;
        // Points at the map's own entry, which does not move when more PROTOs are declared while
        // this instance is open.
        stack_.back().declared = &proto->second;
    }

    void node_element(frame& parent, std::string_view name, const attribute_list& atts) {
        std::shared_ptr<const node_type> type = find_node_type(name);
        if (!type) type = find_extra_node_type(name);
        if (!type) {
            // Some types are dropped without a word; the others are reported once a file for each
            // type, however many such elements there are.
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
        // Attributes are written as soon as the body is open, before any child element can open a
        // list that they would end up inside.
        for (const attribute_value_pair& a : atts) attribute_value(f, a.name, a.value);
    }

    void attribute_value(frame& f, std::string_view attr, std::string_view value) {
        // Where the node has a style field the attribute is that field; on other nodes it is only
        // markup and is passed over in silence.
        if (structural_attribute(attr) && !(attr == "style" && find_field(f, attr))) return;
        const std::string field(vrml_field_name(f.type, attr));
        // An XML attribute name may hold a '.', which is no part of a VRML name, so the word is
        // checked before it can reach the text.
        const field_info* info = plain_name(field) ? find_field(f, field) : nullptr;
        if (!info) {
            if (!ignored_field(f.type, attr))
                warn("unknown field '" + std::string(attr) + "' in " + f.type + ", skipped");
            return;
        }
        if (!carries_value(info->access))
            return warn("'" + field + "' of " + f.type + " takes no value");
        // Held back because the source arrives later as character data, and both have to go into
        // the one url field that end() writes.
        if (f.script && field == "url") {
            f.script_urls = std::string(value);
            return;
        }
        const field_type type = info->type;
        // The name travels with the value, so a refused value leaves the field out altogether and
        // the node keeps its default.
        const std::string problem = write_value(w_, type, value, field);
        if (!problem.empty()) warn(problem + " in field '" + std::string(attr) + "' of " + f.type);
    }

    // A Script's url: the source of its CDATA first, then its url list.
    void write_script_urls(const frame& f) {
        std::string_view source = trim(f.script_text);
        const bool has_source = !source.empty();
        // With neither a source nor a url the field is not written at all.
        if (!has_source && f.script_urls.empty()) return;
        w_.word("url");
        w_.word("[");
        if (has_source) {
            std::string text;
            constexpr std::string_view ecma = "ecmascript:";
            // The source is stored as a url with its language in front: ecmascript:f() becomes
            // javascript:f(), a javascript: or vrmlscript: prefix is kept, and bare source gets
            // javascript: added. All three prefixes are 11 characters long.
            if (source.substr(0, ecma.size()) == ecma) text = "javascript:" + std::string(source.substr(ecma.size()));
            else if (source.substr(0, 11) == "javascript:" || source.substr(0, 11) == "vrmlscript:") text = source;
            else text = "javascript:" + std::string(source);
            w_.string(text);
        }
        if (!f.script_urls.empty()) {
            // The same three cases as for any string list, but without brackets, as the list is
            // already open and may hold the source.
            if (quoted_strings(f.script_urls)) w_.string_list(f.script_urls);
            else if (f.script_urls.find('"') == std::string::npos) w_.string(trim(f.script_urls));
            else warn("expected quoted strings in field 'url' of Script");
        }
        w_.word("]");
    }

    // A reference to the caller's string, as the session is to the caller's object: both have to
    // outlive the transcoder.
    const std::string& file_;
    vrml::session& s_;
    xmlParserCtxtPtr ctxt_ = nullptr;
    std::string_view text_;
    attribute_list attributes_;  // of the element being started
    std::deque<std::string> asked_;  // the values attribute() handed out for it
    std::size_t counted_ = 0;    // newlines are counted up to here
    int counted_line_ = 1;
    std::size_t line_begin_ = 0;
    std::string xml_error_;
    int xml_error_line_ = 0;
    int xml_error_column_ = 0;
    classic_writer w_;
    std::deque<frame> stack_;  // a deque: frames stay put while children are pushed
    // Interfaces of the PROTOs and EXTERNPROTOs declared so far, by name. Open ProtoInstance
    // frames point into it, so entries may be cleared but must not be erased.
    std::map<std::string, field_table, std::less<>> protos_;
    std::set<std::string> reported_;
    field_info scratch_{field_type::sfnode, field_access::field};
    // Why this reader itself stopped the parse; empty means it did not, and run() and
    // report_xml_error() test it that way.
    std::string refused_;
    int refused_line_ = 0;
    int refused_column_ = 0;
    bool saw_root_ = false;
    // Where the element last started begins in the XML file. Warnings and the writer's at() both
    // use it, so messages made at an element's end point to the last one started.
    int line_ = 1;
    int column_ = 1;
};

}  // namespace

#endif  // ZENDRA_HAVE_LIBXML2

bool transcode_xml(std::string_view text, const std::string& name, vrml::session& s,
                   std::string& classic) {
#if !ZENDRA_HAVE_LIBXML2
    (void)text;
    (void)classic;
    s.fail(name, 1, 1, "this build reads no X3D XML files (libxml2 was not found when it was built)");
    return false;
#else
    transcoder t(name, s);
    // On failure the reason has gone to the session and `classic` is left untouched.
    if (!t.run(text)) return false;
    classic = t.take();
    return true;
#endif
}

bool read_xml(std::string_view text, const std::string& name, vrml::session& s,
              vrml::parsed_file& out) {
    std::string classic;
    if (!transcode_xml(text, name, s, classic)) return false;
    // Steps over the header line, whose 14 characters and newline put the start at 15; the
    // encoding it would announce is passed as an argument below.
    const std::size_t start = classic.find('\n') + 1;
    // Parsed under the XML file's name, so that messages about the generated text lead the reader
    // back to the file they know.
    return vrml::parse_world(classic, start, name, s, out, vrml::encoding::x3d_classic);
}

}  // namespace zendra::x3d
