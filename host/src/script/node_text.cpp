/*
 * Builds the text in a depth-first walk that appends to one string. node_text makes a writer,
 * write() lays out a node and its fields, and value() picks the one() overload for the type a
 * field holds; for a node, that overload calls write() again. The string, the size limit and the
 * set of nodes met are shared by the whole recursion. Size is tested between steps, not inside
 * them, and take() must come last because it moves the string out.
 */
#include "script/node_text.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <type_traits>
#include <variant>
#include <vector>

#include "vrml/field_values.h"

namespace zendra::script {

namespace {

// Exact, with no tolerance: 0.0 and -0.0 are the same, while NaN differs even from itself and so
// is not taken for a default.
bool same(float a, float b) { return a == b; }
bool same(const rotation& a, const rotation& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.angle == b.angle;
}
template <class T>
bool same(const T& a, const T& b) {
    return a == b;
}
// Goes element by element so that rotations inside a list use the overload above. The size test
// also keeps b[i] in range.
template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}

bool same_value(const field_data& a, const field_data& b) {
    // Has to come before the visit: std::get throws when b holds another alternative than a.
    if (a.index() != b.index()) return false;
    return std::visit([&](const auto& x) { return same(x, std::get<std::decay_t<decltype(x)>>(b)); }, a);
}

class writer {
public:
    explicit writer(std::size_t max_bytes) : max_(max_bytes) {}

    void write(const node_ptr& given) {
        if (full()) return;
        if (!given) {
            out_ += "NULL";
            return;
        }
        // A PROTO instance is written as its PROTO, with its interface,
        // under the name its first node carries.
        const node_ptr instance = given->proto_instance();
        const node_ptr& n = instance ? instance : given;
        const std::string& name = given->name().empty() ? n->name() : given->name();
        // The mark is set before the fields are written, so a node that contains itself meets its
        // own mark and the recursion ends. Nodes that report the same PROTO instance share one
        // mark.
        if (!written_.insert(n.get()).second) {
            // Met again: by name when it has one; an unnamed node reached
            // twice (or a loop) is not written out again.
            out_ += name.empty() ? std::string("NULL") : "USE " + name;
            return;
        }
        if (!name.empty()) out_ += "DEF " + name + " ";
        const node_type& t = n->type();
        out_ += t.name + " {";
        // A type declared in the file (a Script's interface) is written
        // with its declarations.
        const bool declared = !t.file.empty();
        for (std::size_t i = 0; i < t.fields.size() && !full(); ++i) {
            const field_decl& f = t.fields[i];
            const field_data& v = n->value(static_cast<int>(i));
            const bool has_value = f.access == field_access::field || f.access == field_access::exposed_field;
            if (declared && !is_builtin_script_field(t, f)) {
                out_ += std::string(" ") + vrml::access_keyword(f.access) + " " + vrml::field_type_name(f.type) + " " +
                        f.name;
                if (has_value) {
                    out_ += ' ';
                    value(v);
                }
                continue;
            }
            // Unlike the declared fields above, which appear even at their default, these are left
            // out when the value adds nothing.
            if (!has_value || same_value(v, f.default_value)) continue;
            out_ += " " + f.name + " ";
            value(v);
        }
        // Added even when the limit stopped the loop, so the braces of the outer nodes still close
        // and the text can run somewhat past the limit.
        out_ += " }";
    }

    std::string take() {
        if (full()) out_ += "...";
        return std::move(out_);
    }

private:
    // With a limit of 10, a text of exactly 10 bytes is not yet full; the next step still runs and
    // may append a long string whole.
    bool full() const { return out_.size() > max_; }

    // The fields every Script has are written as plain fields.
    static bool is_builtin_script_field(const node_type& t, const field_decl& f) {
        return t.name == "Script" && (f.name == "url" || f.name == "directOutput" || f.name == "mustEvaluate");
    }

    void number(double v, bool single) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.*g", single ? 7 : 15, v);
        // The shortest form that reads back as the same value.
        for (int digits = 6; digits <= (single ? 9 : 17); ++digits) {
            char shorter[32];
            std::snprintf(shorter, sizeof shorter, "%.*g", digits, v);
            const double back = std::strtod(shorter, nullptr);
            if (single ? static_cast<float>(back) == static_cast<float>(v) : back == v) {
                out_ += shorter;
                return;
            }
        }
        // Reached by NaN, which never compares equal to what was read back.
        out_ += buf;
    }

    void one(bool b) { out_ += b ? "TRUE" : "FALSE"; }
    void one(float f) { number(f, true); }
    void one(double d) { number(d, false); }
    void one(std::int32_t i) { out_ += std::to_string(i); }
    void one(const color& c) { numbers({c.r, c.g, c.b}); }
    void one(const vec2f& v) { numbers({v.x, v.y}); }
    void one(const vec3f& v) { numbers({v.x, v.y, v.z}); }
    void one(const rotation& r) { numbers({r.x, r.y, r.z, r.angle}); }
    void one(const node_ptr& n) { write(n); }
    void one(const std::string& s) {
        out_ += '"';
        for (char c : s) {
            if (c == '"' || c == '\\') out_ += '\\';
            out_ += c;
        }
        out_ += '"';
    }
    void one(const image& im) {
        out_ += std::to_string(im.width) + " " + std::to_string(im.height) + " " + std::to_string(im.components);
        // Zero components would divide by zero, so such an image gets only its three header
        // numbers. Bytes left over after the last whole pixel are ignored.
        const std::size_t pixels = im.components ? im.pixels.size() / im.components : 0;
        for (std::size_t p = 0; p < pixels && !full(); ++p) {
            unsigned long v = 0;
            // The first component ends up in the highest byte: 255, 128, 0 gives 0xFF8000. Padding
            // to two digits per component keeps leading zeros.
            for (std::size_t c = 0; c < im.components; ++c) v = (v << 8) | im.pixels[p * im.components + c];
            char buf[16];
            std::snprintf(buf, sizeof buf, " 0x%0*lX", static_cast<int>(2 * im.components), v);
            out_ += buf;
        }
    }
    void numbers(std::initializer_list<float> values) {
        bool first = true;
        for (float v : values) {
            if (!first) out_ += ' ';
            first = false;
            number(v, true);
        }
    }
    // The brackets are written for one element or none too: an empty list is "[ ]", two integers
    // "[ 1, 2 ]".
    template <class T>
    void one(const std::vector<T>& many) {
        out_ += '[';
        for (std::size_t i = 0; i < many.size() && !full(); ++i) {
            out_ += i ? ", " : " ";
            one(many[i]);
        }
        out_ += " ]";
    }

    void value(const field_data& v) {
        std::visit([&](const auto& x) { one(x); }, v);
    }

    std::string out_;
    std::size_t max_;
    // Used for identity only; the pointers are not followed.
    std::set<const node*> written_;
};

}  // namespace

std::string node_text(const node_ptr& n, std::size_t max_bytes) {
    writer w(max_bytes);
    w.write(n);
    return w.take();
}

}  // namespace zendra::script
