/*
 * Reads VRML 1.0 text in two steps: a recursive descent parser builds a tree of nodes, and a
 * translation pass turns that tree into the scene the rest of the program uses. Control alternates
 * between reading a node's head and its body, all through one lexer, so a method must take exactly
 * the tokens it has used before it returns. Bad values and unknown names become warnings and
 * reading goes on; broken structure throws, which ends the file. Inlined files are loaded during
 * translation, after the whole text has been parsed.
 */
#include "vrml1/reader.h"

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "nodes/vrml1_node_set.h"
#include "nodes/vrml1_translation.h"
#include "vrml/field_values.h"
#include "vrml/lexer.h"
#include "vrml/numbers.h"
#include "zendra/scene.h"

namespace zendra::vrml1 {

namespace {

using vrml::describe;
using vrml::lexer;
using vrml::token;
using vrml::token_kind;

// Thrown where the reader cannot tell how to go on, such as a missing brace or the end of the file
// inside a value. It unwinds the whole recursion to read_world, which reports it at the line and
// column of `at`.
struct syntax_error {
    token at;
    std::string message;
};

// How many words a bitmask such as "(SIDES | BOTTOM)" may take: more is
// no bitmask of VRML 1.0 but a file gone wrong.
constexpr int max_bitmask_words = 64;

// A field named in messages, spelled out only when one is given.
struct field_place {
    std::string_view field;
    std::string_view type;
    std::string text() const { return "'" + std::string(field) + "' of '" + std::string(type) + "'"; }
};

class reader {
public:
    reader(std::string_view text, std::size_t start, const std::string& name, vrml::session& s)
        : lex_(text, start, 2), file_(name), s_(s) {}

    std::vector<tree_ptr> run() {
        std::vector<tree_ptr> roots;
        // One node is a VRML 1.0 world, but files often hold several in a
        // row: each is read as a root.
        while (lex_.peek().kind != token_kind::end) {
            if (lex_.peek().kind != token_kind::word) expected("a node");
            // A null node has had its warning already and is left out of the roots; it does not
            // end the loop.
            if (tree_ptr n = node(lex_.take(), 0)) roots.push_back(std::move(n));
        }
        return roots;
    }

private:
    lexer lex_;
    const std::string& file_;
    vrml::session& s_;
    // One table for the whole file, so a root can USE what an earlier root defined. A later DEF of
    // the same name replaces the entry, but nodes that already used the old one keep it.
    std::map<std::string, tree_ptr, std::less<>> defs_;

    void warn(const token& at, std::string message) { s_.warn(file_, at.line, at.column, std::move(message)); }

    // Leaves the offending token untaken, so that the message and its position both describe that
    // token. It does not return, and callers rely on this to go on without a check.
    [[noreturn]] void expected(const std::string& what) {
        throw syntax_error{lex_.peek(), "expected " + what + ", found " + describe(lex_.peek())};
    }

    token expect_word(const std::string& what) {
        if (lex_.peek().kind != token_kind::word) expected(what);
        return lex_.take();
    }

    // A node whose first word, `first`, is taken: "USE name", "DEF name
    // Type { ... }" or "Type { ... }". Null for a USE of an unknown name
    // and for a node skipped whole.
    tree_ptr node(token first, int depth) {
        // Bounds the recursion between node() and body(). Roots have depth 0, so depths 0 to 999
        // are read and a node at depth 1000 ends the file.
        if (depth >= vrml::max_nesting_depth)
            throw syntax_error{first, "nodes nest deeper than " + std::to_string(vrml::max_nesting_depth) +
                                          " levels"};
        if (first.text == "USE") {
            const token name = expect_word("a DEF name after USE");
            auto found = defs_.find(name.text);
            if (found == defs_.end()) {
                warn(name, "USE of undefined name '" + std::string(name.text) + "'");
                return nullptr;
            }
            // The same object is returned, not a copy, so the tree can share branches. If each of
            // 20 nodes uses the one before it twice, a short text stands for about a million nodes
            // once it is walked.
            return found->second;
        }
        std::string_view def;
        token type = first;
        if (first.text == "DEF") {
            def = expect_word("a name after DEF").text;
            type = expect_word("a node type after 'DEF " + std::string(def) + "'");
        }
        if (lex_.peek().kind != token_kind::open_brace)
            expected("'{' after '" + std::string(type.text) + "'");
        lex_.take();

        auto n = std::make_shared<tree_node>();
        n->type = type.text;
        n->def = def;
        const std::string type_name(type.text);
        n->line = type.line;
        n->column = type.column;
        const node_spec* spec = find_node_spec(type.text);
        // Holds the fields a foreign node declares for itself. `spec` may point here, so it has to
        // live until body() has returned.
        node_spec declared;
        if (!spec) {
            // A node of another set may say what its fields are; without
            // that its values cannot be told from its children.
            if (!(lex_.peek().kind == token_kind::word && lex_.peek().text == "fields")) {
                warn(type, "unknown node type '" + type_name + "'; skipped");
                // The opening brace is taken already, so this runs to the brace that closes it.
                // Names defined inside, and the node's own DEF name, are not recorded, and a later
                // USE of them warns.
                if (!lex_.skip_to_close()) throw syntax_error{lex_.peek(), "end of file inside '" + type_name + "'"};
                return nullptr;
            }
            lex_.take();
            declared = declarations(type_name);
            spec = &declared;
            // The node still goes into the tree with its fields and children, marked as not known,
            // and its DEF name can be used.
            n->known = false;
            warn(type, "node type '" + type_name + "' is not VRML 1.0; skipped");
        }
        body(*n, *spec, depth);
        // Defined once its body is read: a node cannot use itself.
        if (!def.empty()) defs_[std::string(def)] = n;
        return n;
    }

    // "[ SFFloat a, MFString b ]" after an unknown type's "fields".
    node_spec declarations(const std::string& type) {
        node_spec spec{"", true, {}};
        if (lex_.peek().kind != token_kind::open_bracket) expected("'[' after 'fields'");
        lex_.take();
        while (lex_.peek().kind == token_kind::word) {
            const token kind_word = lex_.take();
            const token name = expect_word("a field name after '" + std::string(kind_word.text) + "'");
            field_kind kind;
            if (!field_kind_from_name(kind_word.text, kind)) {
                warn(kind_word, "unknown field type '" + std::string(kind_word.text) + "' in '" + type + "'");
                // Reading it as a single string lets the field keep its place in the spec. If its
                // value turns out to be a bracketed list, bad() skips the list whole.
                kind = field_kind::sfstring;
            }
            spec.fields.push_back({name.text, kind});
        }
        if (lex_.peek().kind != token_kind::close_bracket) expected("']' after the fields of '" + type + "'");
        lex_.take();
        return spec;
    }

    // Reads up to and including the closing brace. Fields and children go to separate lists, each
    // in file order, so how the two were interleaved is not kept.
    void body(tree_node& n, const node_spec& spec, int depth) {
        for (;;) {
            const token t = lex_.peek();
            if (t.kind == token_kind::close_brace) {
                lex_.take();
                return;
            }
            if (t.kind != token_kind::word) expected("a field, a node or '}' in '" + std::string(n.type) + "'");
            lex_.take();
            // Field names are tried before node types, so a word that is a field of this node is
            // read as one even if a brace follows.
            if (const field_spec* f = spec.find(t.text)) {
                field_data value;
                // A value that could not be read leaves the field out, as if the file had not
                // given it. A field given twice is stored twice, in order.
                if (read_value(f->kind, value, t, n.type)) n.fields.push_back({t.text, std::move(value)});
                continue;
            }
            // `t` is taken by now, so the next token decides: in "Cube {" the word starts a node,
            // while in "foo 1 2" it is an unknown field.
            const bool starts_node = t.text == "DEF" || t.text == "USE" ||
                                     lex_.peek().kind == token_kind::open_brace;
            if (!starts_node) {
                warn(t, "unknown field '" + std::string(t.text) + "' in '" + std::string(n.type) + "'; skipped");
                skip_value();
                continue;
            }
            tree_ptr child = node(t, depth + 1);
            if (!child) continue;
            // Tested only after the child is read: its tokens have to be passed in any case, and
            // names defined inside it stay usable although the child itself is dropped.
            if (!spec.group) {
                warn(t, "'" + std::string(n.type) + "' takes no child nodes; '" + std::string(child->type) +
                            "' ignored");
                continue;
            }
            n.children.push_back(std::move(child));
        }
    }

    // Past the value of a field of unknown type: a bracketed list, or the
    // numbers and strings up to the next word that is none.
    void skip_value() {
        if (lex_.peek().kind == token_kind::open_bracket) {
            lex_.take();
            if (!lex_.skip_to_close()) throw syntax_error{lex_.peek(), "end of file inside a value"};
            return;
        }
        // Just one such word is taken, since a second would be the next field or node.
        if (lex_.peek().kind == token_kind::word && !looks_numeric(lex_.peek().text)) {
            lex_.take();  // an enum word, TRUE or FALSE
            return;
        }
        // After "foo 1 2 3 Cube {" this takes the three numbers and stops at Cube. If a closing
        // brace comes first, nothing is taken and body() ends the node.
        while (lex_.peek().kind == token_kind::string ||
               (lex_.peek().kind == token_kind::word && looks_numeric(lex_.peek().text)))
            lex_.take();
    }

    // Judges by the first character alone, which is enough to tell a value from a name. An empty
    // word counts as no number.
    static bool looks_numeric(std::string_view w) {
        const char c = w.empty() ? 'x' : w[0];
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
    }

    // Reads one value; false (with a warning) when it was no value of the
    // kind, after which the reading goes on at the next field.
    bool read_value(field_kind kind, field_data& out, const token& at, std::string_view type) {
        const field_place where{at.text, type};
        switch (kind) {
        case field_kind::sfenum: {
            if (lex_.peek().kind != token_kind::word) return bad(at, "expected a word for " + where.text());
            // Stored as a list of one word, the same form a bitmask has. The word is not checked
            // against the values the field allows.
            out = std::vector<std::string>{std::string(lex_.take().text)};
            return true;
        }
        case field_kind::sfbitmask: return bitmask(out, at, where);
        case field_kind::sfbool: {
            if (lex_.peek().kind != token_kind::word) return bad(at, "expected TRUE or FALSE for " + where.text());
            // Taken before it is tested, so a wrong word is used up and not read again as a field
            // name.
            const std::string_view w = lex_.take().text;
            if (w == "TRUE" || w == "1") out = true;
            else if (w == "FALSE" || w == "0") out = false;
            else return bad(at, "expected TRUE or FALSE for " + where.text());
            return true;
        }
        case field_kind::sfstring: {
            const token& t = lex_.peek();
            if (t.kind == token_kind::string) out = vrml::unescape(lex_.take().text);
            else if (t.kind == token_kind::word) out = std::string(lex_.take().text);
            else return bad(at, "expected a string for " + where.text());
            return true;
        }
        case field_kind::mfstring: return strings(out, at, where);
        case field_kind::sfmatrix: {
            std::vector<float> m(16);
            for (float& v : m) {
                // A word that is no number is not taken. With 12 numbers followed by "Cube {", the
                // 13th step fails, the field is dropped and body() reads Cube as a child.
                if (lex_.peek().kind != token_kind::word ||
                    vrml::parse_float(lex_.peek().text, v) == vrml::number_status::not_a_number)
                    return bad(at, "expected 16 numbers for " + where.text());
                lex_.take();
            }
            out = std::move(m);
            return true;
        }
        default: break;
        }
        vrml::value_problem problem;
        std::vector<vrml::value_problem> clamped;
        // The remaining kinds share the value reader of the vrml code. A fatal problem ends the
        // file, any other drops this field, and clamped values are kept with a warning each.
        if (!vrml::read_field_value(lex_, stored_type(kind), out, problem, clamped)) {
            if (problem.fatal) throw syntax_error{problem.at, problem.message};
            warn(problem.at, problem.message + " for " + where.text());
            return false;
        }
        for (const vrml::value_problem& c : clamped) warn(c.at, c.message);
        return true;
    }

    // Returns false so that callers can warn and leave in one statement. The warning is placed at
    // the next token, or at the field name when the file has ended. A bracketed list is skipped so
    // that its items are not taken for fields; any other token is left for body().
    bool bad(const token& at, std::string message) {
        warn(lex_.peek().kind == token_kind::end ? at : lex_.peek(), std::move(message));
        if (lex_.peek().kind == token_kind::open_bracket) {
            lex_.take();
            if (!lex_.skip_to_close()) throw syntax_error{lex_.peek(), "end of file inside a value"};
        }
        return false;
    }

    // "SIDES", "(SIDES | BOTTOM)" in any spacing: the words between.
    bool bitmask(field_data& out, const token& at, const field_place& where) {
        if (lex_.peek().kind != token_kind::word) return bad(at, "expected a word for " + where.text());
        std::string text(lex_.take().text);
        int words = 1;
        if (text[0] == '(') {
            while (text.find(')') == std::string::npos) {
                // Without the limit, a missing ')' would gather words until some later token is
                // none. The 65th word is refused.
                if (lex_.peek().kind != token_kind::word || ++words > max_bitmask_words)
                    return bad(at, "expected ')' to close the bitmask of " + where.text());
                text += ' ';
                text += lex_.take().text;
            }
        }
        std::vector<std::string> bits;
        std::string word;
        // The added space ends the last word, which a lone "SIDES" needs in order to be stored.
        // "(SIDES | BOTTOM)" gives SIDES and BOTTOM, and "()" gives an empty list.
        for (char c : text + ' ') {
            if (c == '(' || c == ')' || c == '|' || c == ' ') {
                if (!word.empty()) bits.push_back(std::move(word));
                word.clear();
            } else {
                word += c;
            }
        }
        out = std::move(bits);
        return true;
    }

    // MFString: quoted strings or bare words, bracketed or one alone.
    bool strings(field_data& out, const token& at, const field_place& where) {
        std::vector<std::string> list;
        // Takes one item, or returns false without taking anything, so the token that ended the
        // list can still be tested for ']'.
        auto one = [&] {
            const token& t = lex_.peek();
            if (t.kind == token_kind::string) list.push_back(vrml::unescape(lex_.take().text));
            else if (t.kind == token_kind::word) list.emplace_back(lex_.take().text);
            else return false;
            return true;
        };
        if (lex_.peek().kind == token_kind::open_bracket) {
            lex_.take();
            while (one()) {}
            // `out` is set only at the end, so the items read before a fault are dropped with the
            // field. An empty "[ ]" is a valid empty list.
            if (lex_.peek().kind != token_kind::close_bracket) return bad(at, "expected ']' to end " + where.text());
            lex_.take();
        } else if (!one()) {
            return bad(at, "expected a string for " + where.text());
        }
        out = std::move(list);
        return true;
    }

    // Maps the kinds that read_value does not handle itself to the VRML97 types; the long kinds
    // become 32-bit integers. A kind added without a case here would be read as mfvec3f.
    static field_type stored_type(field_kind kind) {
        switch (kind) {
        case field_kind::sfcolor: return field_type::sfcolor;
        case field_kind::sffloat: return field_type::sffloat;
        case field_kind::sfimage: return field_type::sfimage;
        case field_kind::sflong: return field_type::sfint32;
        case field_kind::sfrotation: return field_type::sfrotation;
        case field_kind::sfvec2f: return field_type::sfvec2f;
        case field_kind::sfvec3f: return field_type::sfvec3f;
        case field_kind::mfcolor: return field_type::mfcolor;
        case field_kind::mffloat: return field_type::mffloat;
        case field_kind::mflong: return field_type::mfint32;
        case field_kind::mfvec2f: return field_type::mfvec2f;
        default: return field_type::mfvec3f;
        }
    }
};

// Urls of a nested file name files beside it, wherever the world that
// inlines it lies: they are made absolute where they are read, as the
// other readers do. The main file's stay as written.
std::string rebased(const std::string& file, const std::string& url, bool nested) {
    if (!nested || url.empty() || url[0] == '#' || url[0] == '/' || url.find("://") != std::string::npos)
        return url;
    // The part from '#' on is cut off first, because resolve_url would drop it, and is put back at
    // the end. In "/w/rooms/a.wrl", the url "../b.wrl#V" becomes "/w/b.wrl#V".
    const auto hash = url.find('#');
    const std::string path = resolve_url(file, url.substr(0, hash));
    // Empty means the url names no local file, as with "urn:x"; it stays as written.
    if (path.empty()) return url;
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(path, ec);
    if (ec) return url;
    return whole.lexically_normal().string() + (hash == std::string::npos ? "" : url.substr(hash));
}

}  // namespace

// After a syntax error `out` has a scene with its url set, but nothing that was parsed is put into
// it.
bool read_world(std::string_view text, std::size_t start, const std::string& name, vrml::session& s,
                vrml::parsed_file& out) {
    if (!out.scene) out.scene = std::make_shared<zendra::scene>();
    out.scene->url = name;
    std::vector<tree_ptr> roots;
    try {
        reader r(text, start, name, s);
        roots = r.run();
    } catch (const syntax_error& e) {
        s.fail(name, e.at.line, e.at.column, e.message);
        return false;
    }
    const bool nested = s.nested();
    // The hooks capture locals of this function by reference, so they must not be called after it
    // returns.
    translation_hooks hooks;
    // The parser's own depth check is not enough: a USE deep in the tree can bring in a branch
    // that is itself deep. With both 600 levels down, each passes the parser, yet together they
    // make 1200.
    hooks.max_depth = vrml::max_nesting_depth;
    hooks.warn = [&](const tree_node& at, const std::string& m) { s.warn(name, at.line, at.column, m); };
    hooks.url = [&](const std::string& url) { return rebased(name, url, nested); };
    hooks.load_inline = [&](node& n, const tree_node& at) {
        // The urls are alternatives in order of preference: the first that loads is used and the
        // rest are not tried. If none loads, the children are left unset.
        for (const std::string& url : n.get<std::vector<std::string>>("url")) {
            const std::string path = resolve_url(name, url.substr(0, url.find('#')));
            if (path.empty()) {
                s.warn(name, at.line, at.column, "WWWInline '" + url + "' is not a local file; not fetched");
                continue;
            }
            if (auto f = s.load(path, name, at.line, at.column)) {
                n.set("children", f->scene->roots);
                auto& routes = out.scene->routes;
                // The inlined world's nodes now belong to this scene, so its routes are copied
                // along with them.
                routes.insert(routes.end(), f->scene->routes.begin(), f->scene->routes.end());
                return;
            }
        }
    };
    // The budget is the session's, not this file's, because the limit on expanded nodes is meant
    // for the read as a whole, inlined files included.
    out.scene->roots = translate(roots, hooks, s.expansion_budget, out.scene->named);
    return true;
}

}  // namespace zendra::vrml1
