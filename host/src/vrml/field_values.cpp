/*
 * Turns lexer tokens into typed field values, and maps field types and access kinds to and from
 * their VRML spelling. read_field_value wraps the caller's lexer, problem and clamped list in an
 * element_reader, then picks single, list or picture by type. Those call the read overload of the
 * element type, and compound elements are built from the scalar reads. A scalar read peeks first
 * and takes the token only once it is accepted, so a failure leaves the offending token next in
 * the lexer. The output is assigned only after the whole value has been read.
 */
#include "vrml/field_values.h"

#include <cmath>
#include <limits>

#include "vrml/numbers.h"

namespace zendra::vrml {

namespace {

// Names indexed by field_type; the order of the enum.
constexpr const char* type_names[] = {
    "SFBool", "SFColor", "SFFloat", "SFImage", "SFInt32", "SFNode", "SFRotation", "SFString",
    "SFTime", "SFVec2f", "SFVec3f", "MFColor", "MFFloat", "MFInt32", "MFNode", "MFRotation",
    "MFString", "MFTime", "MFVec2f", "MFVec3f",
};
// This checks the number of names, not their order: two swapped names would still compile, and
// both lookups below would then be wrong. It also counts on mfvec3f being the last enumerator.
static_assert(std::size(type_names) == static_cast<std::size_t>(field_type::mfvec3f) + 1,
              "one name per field type");

// Reads the elements of one field: the lexer, the problems and the
// clamped-number notes of one value.
struct element_reader {
    lexer& lex;
    value_problem& problem;
    std::vector<value_problem>& clamped;

    // Takes nothing from the lexer and returns false so that callers can return its result
    // directly. It sets `fatal` either way, which lets list rely on the flag afterwards.
    bool fail(const char* expected) {
        problem.at = lex.peek();
        problem.message = std::string("expected ") + expected + ", found " + describe(problem.at);
        problem.fatal = problem.at.kind == token_kind::end || problem.at.kind == token_kind::invalid;
        return false;
    }

    template <class T, class Parse>
    bool number(T& out, Parse parse, const char* expected) {
        const token& t = lex.peek();
        if (t.kind != token_kind::word) return fail(expected);
        const number_status s = parse(t.text, out);
        if (s == number_status::not_a_number) return fail(expected);
        // Out of range is not a failure: the value the parser stored is kept, the token is taken
        // and reading goes on.
        if (s == number_status::out_of_range)
            clamped.push_back({t, "number out of range, clamped: " + describe(t), false});
        lex.take();
        return true;
    }

    bool read(float& v) { return number(v, parse_float, "a number"); }
    bool read(double& v) { return number(v, parse_double, "a number"); }
    bool read(std::int32_t& v) { return number(v, parse_int32, "an integer"); }

    bool read(bool& v) {
        const token& t = lex.peek();
        if (t.kind != token_kind::word || (t.text != "TRUE" && t.text != "FALSE"))
            return fail("TRUE or FALSE");
        v = t.text == "TRUE";
        lex.take();
        return true;
    }
    bool read(std::string& v) {
        if (lex.peek().kind != token_kind::string) return fail("a string");
        v = unescape(lex.take().text);
        return true;
    }
    // The && chain fixes the order of the components and stops at the first bad one. Those before
    // it are already taken: for an SFVec3f, "1 2 x" stops with x as the next token.
    bool read(vec2f& v) { return read(v.x) && read(v.y); }
    bool read(vec3f& v) { return read(v.x) && read(v.y) && read(v.z); }
    bool read(color& v) { return read(v.r) && read(v.g) && read(v.b); }
    bool read(rotation& v) {
        if (!(read(v.x) && read(v.y) && read(v.z) && read(v.angle))) return false;
        // The renderer takes the axis as a unit vector; a zero axis names
        // no rotation at all.
        const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // An axis of 0 0 2 has length 2 and becomes 0 0 1, with the angle unchanged. In the other
        // branch the angle read is dropped along with the axis.
        if (len > 0.0f && std::isfinite(len)) {
            v.x /= len, v.y /= len, v.z /= len;
        } else {
            v = rotation();
        }
        return true;
    }

    template <class T>
    bool single(field_data& out) {
        T v{};
        if (!read(v)) return false;
        out = std::move(v);
        return true;
    }

    template <class T>
    bool list(field_data& out) {
        std::vector<T> values;
        if (lex.peek().kind != token_kind::open_bracket) {
            T v{};
            if (!read(v)) return false;
            values.push_back(std::move(v));
            out = std::move(values);
            return true;
        }
        lex.take();
        // An empty list "[]" gives an empty vector. The end of input is not a closing bracket, so
        // it reaches read, which fails and ends the loop.
        while (lex.peek().kind != token_kind::close_bracket) {
            T v{};
            if (!read(v)) {
                // For an MFInt32 "[1 2 x 4]" the problem stays at x, the 1 and 2 are discarded,
                // and the rest is skipped. If no closing bracket is found, the caller has nowhere
                // to resume, hence fatal.
                if (!problem.fatal && !lex.skip_to_close()) problem.fatal = true;
                return false;
            }
            values.push_back(std::move(v));
        }
        lex.take();
        out = std::move(values);
        return true;
    }

    // width height components, then width * height pixels, each one
    // integer holding its components, the first pixel at the lower left.
    bool picture(field_data& out) {
        std::int32_t width = 0, height = 0, components = 0;
        // Copied before the reads move on, so that a bad size is reported at the width.
        const token size_at = lex.peek();
        if (!(read(width) && read(height) && read(components))) return false;
        constexpr std::int32_t max_components = 4;
        // Must come before the casts to unsigned types below, and it keeps the component count
        // within the `packed` buffer.
        if (width < 0 || height < 0 || components < 0 || components > max_components) {
            problem.at = size_at;
            problem.message = "expected an image size (width height components 0..4)";
            return false;
        }
        // Multiplied in 64 bits, since 65536 by 65536 already exceeds 32 bits.
        const std::uint64_t count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
        // Nothing is reserved from the declared size: a file may claim any
        // count, and each pixel read must be there in the input.
        image img;
        img.width = static_cast<std::size_t>(width);
        img.height = static_cast<std::size_t>(height);
        img.components = static_cast<std::size_t>(components);
        const std::size_t bytes = static_cast<std::size_t>(components);
        for (std::uint64_t i = 0; i < count; ++i) {
            std::int32_t pixel = 0;
            if (!read(pixel)) return false;
            unsigned char packed[max_components];
            unpack_pixel(static_cast<std::uint32_t>(pixel), components, packed);
            // Only the components in use are stored: a 2 by 1 image with 3 components ends up with
            // 6 bytes.
            img.pixels.insert(img.pixels.end(), packed, packed + bytes);
        }
        if (count == 0 || components == 0) img = image(img.width, img.height, img.components, {});
        out = std::move(img);
        return true;
    }
};

}  // namespace

const char* access_keyword(field_access a) {
    switch (a) {
    case field_access::field: return "field";
    case field_access::exposed_field: return "exposedField";
    case field_access::event_in: return "eventIn";
    case field_access::event_out: return "eventOut";
    }
    return "field";
}

const char* field_type_name(field_type type) {
    const auto i = static_cast<std::size_t>(type);
    return i < std::size(type_names) ? type_names[i] : "?";
}

// The index of the matching name is the enum value. The match is exact, case included, and `out`
// is left alone when nothing matches.
bool field_type_from_name(std::string_view name, field_type& out) {
    for (std::size_t i = 0; i < std::size(type_names); ++i) {
        if (name == type_names[i]) {
            out = static_cast<field_type>(i);
            return true;
        }
    }
    return false;
}

bool read_field_value(lexer& lex, field_type type, field_data& out, value_problem& problem,
                      std::vector<value_problem>& clamped) {
    element_reader r{lex, problem, clamped};
    switch (type) {
    case field_type::sfbool: return r.single<bool>(out);
    case field_type::sfcolor: return r.single<color>(out);
    case field_type::sffloat: return r.single<float>(out);
    case field_type::sfimage: return r.picture(out);
    case field_type::sfint32: return r.single<std::int32_t>(out);
    case field_type::sfrotation: return r.single<rotation>(out);
    case field_type::sfstring: return r.single<std::string>(out);
    case field_type::sftime: return r.single<double>(out);
    case field_type::sfvec2f: return r.single<vec2f>(out);
    case field_type::sfvec3f: return r.single<vec3f>(out);
    case field_type::mfcolor: return r.list<color>(out);
    case field_type::mffloat: return r.list<float>(out);
    case field_type::mfint32: return r.list<std::int32_t>(out);
    case field_type::mfrotation: return r.list<rotation>(out);
    case field_type::mfstring: return r.list<std::string>(out);
    case field_type::mftime: return r.list<double>(out);
    case field_type::mfvec2f: return r.list<vec2f>(out);
    case field_type::mfvec3f: return r.list<vec3f>(out);
    case field_type::sfnode:
    case field_type::mfnode: break;
    }
    // Node types end up here with no token taken, as would a value outside the enum.
    return r.fail("a value of a known type");
}

}  // namespace zendra::vrml
