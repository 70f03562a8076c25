/*
 * Moves field values between the host's variant and the duktape stack. push_value visits the
 * variant and pushes a primitive or an object built by a function of the prelude's "make" group;
 * read_value picks a `reader` overload by field type, which checks the value at a stack index and
 * copies it out. Nodes cross as handle objects that own a heap-allocated node_ptr until their
 * finalizer deletes it. A push leaves one value on the stack, and a read leaves the stack as high
 * as it was, so calls can nest inside array loops.
 */
#include "script/values.h"

#include <cmath>
#include <utility>

namespace zendra::script {

namespace {

// In the order of field_type.
const char* const names[] = {
    "SFBool", "SFColor", "SFFloat", "SFImage", "SFInt32", "SFNode", "SFRotation", "SFString",
    "SFTime", "SFVec2f", "SFVec3f", "MFColor", "MFFloat", "MFInt32", "MFNode", "MFRotation",
    "MFString", "MFTime", "MFVec2f", "MFVec3f",
};

// A hidden symbol is a key that ECMAScript code cannot spell, so the raw pointer under it is
// reached through the C API alone.
const char* const node_key = DUK_HIDDEN_SYMBOL("node");

// duk_call takes the function and the N numbers above it off the stack and leaves the object made,
// so the function must be pushed first.
template <std::size_t N>
void push_numbers(duk_context* ctx, const char* type, const float (&v)[N]) {
    push_prelude_function(ctx, "make", type);
    for (float f : v) duk_push_number(ctx, f);
    duk_call(ctx, N);
}

void push_sf(duk_context* ctx, const vec2f& v) { push_numbers<2>(ctx, "SFVec2f", {v.x, v.y}); }
void push_sf(duk_context* ctx, const vec3f& v) { push_numbers<3>(ctx, "SFVec3f", {v.x, v.y, v.z}); }
void push_sf(duk_context* ctx, const color& c) { push_numbers<3>(ctx, "SFColor", {c.r, c.g, c.b}); }
void push_sf(duk_context* ctx, const rotation& r) {
    push_numbers<4>(ctx, "SFRotation", {r.x, r.y, r.z, r.angle});
}
void push_sf(duk_context* ctx, float f) { duk_push_number(ctx, f); }
void push_sf(duk_context* ctx, double d) { duk_push_number(ctx, d); }
void push_sf(duk_context* ctx, std::int32_t i) { duk_push_int(ctx, i); }
void push_sf(duk_context* ctx, const std::string& s) { duk_push_lstring(ctx, s.data(), s.size()); }
// An empty reference becomes null instead of a handle, and the node overload of reader::sf turns
// null back into an empty reference.
void push_sf(duk_context* ctx, const node_ptr& n) {
    if (n) push_node(ctx, n);
    else duk_push_null(ctx);
}

// An SFImage's pixels as VRML97 writes them: one integer a pixel, its
// components from the most significant byte down, bottom row first (as
// the host keeps them).
void push_image(duk_context* ctx, const image& im) {
    push_prelude_function(ctx, "make", "SFImage");
    // When the byte count does not match the dimensions, the script gets a 0 by 0 image with no
    // pixels, which keeps the loop below from reading past im.pixels.
    const bool whole = im.components >= 1 && im.components <= 4 &&
                       im.pixels.size() == im.width * im.height * im.components;
    duk_push_number(ctx, whole ? double(im.width) : 0.0);
    duk_push_number(ctx, whole ? double(im.height) : 0.0);
    duk_push_number(ctx, whole ? double(im.components) : 0.0);
    duk_push_array(ctx);
    if (whole) {
        const std::size_t n = im.width * im.height;
        for (std::size_t p = 0; p < n; ++p) {
            std::uint32_t v = 0;
            // With three components the bytes 0x12, 0x34, 0x56 give 0x123456. Four components fill
            // all 32 bits, so the result is pushed as a double: as a signed int, a pixel of
            // 0x80000000 or more would turn negative.
            for (std::size_t c = 0; c < im.components; ++c) v = (v << 8) | im.pixels[p * im.components + c];
            duk_push_number(ctx, double(v));
            duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(p));
        }
    }
    duk_call(ctx, 4);
}

// The elements go through push_sf one by one into a plain array, which is the single argument of
// the make function. An MFVec3f is thus built from an array of SFVec3f objects.
template <class T>
void push_mf(duk_context* ctx, field_type t, const std::vector<T>& items) {
    push_prelude_function(ctx, "make", names[static_cast<int>(t)]);
    duk_push_array(ctx);
    for (std::size_t i = 0; i < items.size(); ++i) {
        push_sf(ctx, items[i]);
        duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(i));
    }
    duk_call(ctx, 1);
}

// ---- reading --------------------------------------------------------

struct reader {
    duk_context* ctx;
    std::size_t max_elements;
    // The caller's string. A failing element leaves its reason here, and mf then puts it into the
    // message for the whole array.
    std::string& problem;

    // Returns false so that a check can end in `return ok || fail(...)`.
    bool fail(std::string why) {
        problem = std::move(why);
        return false;
    }

    // The hidden numbers of an SF object at `index`.
    template <std::size_t N>
    bool numbers(duk_idx_t index, const char* type, float (&out)[N]) {
        if (!duk_is_object(ctx, index)) return fail(std::string(type) + " expected");
        duk_get_prop_string(ctx, index, "__d");
        // Only the array itself is required. An entry that is absent or not a number reads as 0
        // and entries past N are ignored, so [1, "x"] read as three numbers gives 1, 0, 0.
        const bool ok = duk_is_array(ctx, -1);
        for (std::size_t i = 0; ok && i < N; ++i) {
            duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(i));
            out[i] = static_cast<float>(duk_get_number_default(ctx, -1, 0.0));
            duk_pop(ctx);
        }
        duk_pop(ctx);
        return ok || fail(std::string(type) + " expected");
    }

    // Cannot fail, as any value has a truth value. duk_to_boolean converts in place, so the stack
    // slot itself holds a boolean afterwards.
    bool sf(duk_idx_t i, bool& out) {
        out = duk_to_boolean(ctx, i) != 0;
        return true;
    }
    // No coercion is done here or in the other primitive overloads: a numeric string such as "5"
    // is refused.
    bool sf(duk_idx_t i, float& out) {
        if (!duk_is_number(ctx, i)) return fail("a number expected");
        out = static_cast<float>(duk_get_number(ctx, i));
        return true;
    }
    bool sf(duk_idx_t i, double& out) {
        if (!duk_is_number(ctx, i)) return fail("a number expected");
        out = duk_get_number(ctx, i);
        return true;
    }
    bool sf(duk_idx_t i, std::int32_t& out) {
        if (!duk_is_number(ctx, i)) return fail("a number expected");
        // Out-of-range numbers wrap instead of failing: 4294967295 is stored as -1.
        out = to_int32(duk_get_number(ctx, i));
        return true;
    }
    bool sf(duk_idx_t i, std::string& out) {
        if (!duk_is_string(ctx, i)) return fail("a string expected");
        duk_size_t n = 0;
        const char* s = duk_get_lstring(ctx, i, &n);
        out.assign(s, n);
        return true;
    }
    // Null and undefined are valid and give an empty reference. Any other value must lead to a
    // node, so a handle whose pointer was cleared is an error.
    bool sf(duk_idx_t i, node_ptr& out) {
        if (duk_is_null_or_undefined(ctx, i)) {
            out = nullptr;
            return true;
        }
        out = node_at(ctx, i);
        return out != nullptr || fail("SFNode expected");
    }
    bool sf(duk_idx_t i, vec2f& out) {
        float v[2];
        if (!numbers(i, "SFVec2f", v)) return false;
        out = vec2f(v[0], v[1]);
        return true;
    }
    bool sf(duk_idx_t i, vec3f& out) {
        float v[3];
        if (!numbers(i, "SFVec3f", v)) return false;
        out = vec3f(v[0], v[1], v[2]);
        return true;
    }
    bool sf(duk_idx_t i, color& out) {
        float v[3];
        if (!numbers(i, "SFColor", v)) return false;
        out = color(v[0], v[1], v[2]);
        return true;
    }
    bool sf(duk_idx_t i, rotation& out) {
        float v[4];
        if (!numbers(i, "SFRotation", v)) return false;
        out = rotation(v[0], v[1], v[2], v[3]);
        return true;
    }

    // A missing or non-numeric property reads as -1 and so fails the test, as do NaN and
    // fractions. Infinity passes; the limits on comp and w * h in the image overload refuse it.
    bool integer_prop(duk_idx_t obj, const char* key, double& out) {
        duk_get_prop_string(ctx, obj, key);
        out = duk_get_number_default(ctx, -1, -1.0);
        duk_pop(ctx);
        return out >= 0.0 && out == std::floor(out);
    }

    bool sf(duk_idx_t i, image& out) {
        if (!duk_is_object(ctx, i)) return fail("SFImage expected");
        duk_get_prop_string(ctx, i, "__d");
        const duk_idx_t d = duk_get_top_index(ctx);
        double w = 0, h = 0, comp = 0;
        // Unlike the vector types, an image keeps an object under `__d`. The product is compared
        // as a double, before it is used as a std::size_t, so a huge width and height cannot wrap
        // round to a small count.
        bool ok = duk_is_object(ctx, d) && integer_prop(d, "x", w) && integer_prop(d, "y", h) &&
                  integer_prop(d, "comp", comp) && comp <= 4.0 && w * h <= double(max_elements);
        if (ok) {
            duk_get_prop_string(ctx, d, "array");
            // One entry a pixel, whatever the component count: a 2 by 3 image needs exactly 6.
            ok = duk_is_array(ctx, -1) && double(duk_get_length(ctx, -1)) == w * h;
            if (ok) {
                const auto n = static_cast<std::size_t>(w * h);
                const auto c = static_cast<std::size_t>(comp);
                std::vector<unsigned char> bytes(c == 0 ? 0 : n * c);
                for (std::size_t p = 0; c != 0 && p < n; ++p) {
                    duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(p));
                    // Going through to_int32 accepts both signed and unsigned spellings of a
                    // pixel: -1 and 4294967295 both become 0xFFFFFFFF.
                    const auto v = static_cast<std::uint32_t>(to_int32(duk_get_number_default(ctx, -1, 0.0)));
                    duk_pop(ctx);
                    // The reverse of push_image: for c = 3 the shifts are 16, 8 and 0, so 0x123456
                    // gives 0x12, 0x34, 0x56. Bits above the c lowest bytes are dropped.
                    for (std::size_t k = 0; k < c; ++k)
                        bytes[p * c + k] = static_cast<unsigned char>(v >> (8 * (c - 1 - k)));
                }
                // With no components the result is a default image, even if the width and height
                // were not zero.
                out = c == 0 ? image() : image(std::size_t(w), std::size_t(h), c, std::move(bytes));
            }
            duk_pop(ctx);
        }
        duk_pop(ctx);
        return ok || fail("SFImage expected, with as many pixels as its size says");
    }

    // Reads the array under `__a`, giving each element to the sf overload for T. The first bad
    // element ends the loop.
    template <class T>
    bool mf(duk_idx_t i, const char* type, std::vector<T>& out) {
        if (!duk_is_object(ctx, i)) return fail(std::string(type) + " expected");
        duk_get_prop_string(ctx, i, "__a");
        bool ok = duk_is_array(ctx, -1);
        const std::size_t n = ok ? duk_get_length(ctx, -1) : 0;
        // Checked before the reserve, so the length a script claims cannot make the host allocate
        // more than the limit allows.
        if (n > max_elements) {
            duk_pop(ctx);
            return fail(std::string(type) + " of " + std::to_string(n) + " values is too long");
        }
        out.clear();
        if (ok) out.reserve(n);
        for (std::size_t k = 0; ok && k < n; ++k) {
            duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(k));
            T v{};
            ok = sf(duk_get_top_index(ctx), v);
            duk_pop(ctx);
            // A NULL in an MFNode is dropped: the host's lists hold nodes.
            if constexpr (std::is_same_v<T, node_ptr>) {
                // The result can therefore be shorter than the script's array, with later nodes
                // moved down: [a, NULL, b] gives two entries.
                if (ok && !v) continue;
            }
            if (ok) out.push_back(std::move(v));
        }
        duk_pop(ctx);
        // For an MFInt32 holding a string this reads "MFInt32 expected: a string expected" only in
        // form: the second part is the element's own reason, here "a number expected".
        return ok || fail(std::string(type) + " expected" + (problem.empty() ? "" : ": " + problem));
    }
};

// Finalizer of a handle, which is argument 0. Clearing the slot after the delete makes a second
// run delete null, which does nothing, and makes node_of_handle return null.
duk_ret_t free_node(duk_context* ctx) {
    duk_get_prop_string(ctx, 0, node_key);
    delete static_cast<node_ptr*>(duk_get_pointer(ctx, -1));
    duk_pop(ctx);
    duk_push_pointer(ctx, nullptr);
    duk_put_prop_string(ctx, 0, node_key);
    return 0;
}

}  // namespace

const char* type_name(field_type t) { return names[static_cast<int>(t)]; }

std::int32_t to_int32(double d) {
    if (!std::isfinite(d)) return 0;
    // fmod keeps the sign of its operand, so negative remainders are moved up into 0 to 4294967295
    // before the unsigned cast. Thus -1 becomes 4294967295 and ends as -1, while 3000000000 ends
    // as -1294967296.
    double m = std::fmod(std::trunc(d), 4294967296.0);
    if (m < 0) m += 4294967296.0;
    const auto u = static_cast<std::uint32_t>(m);
    return static_cast<std::int32_t>(u);
}

void push_prelude_function(duk_context* ctx, const char* group, const char* name) {
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, group);
    duk_get_prop_string(ctx, -1, name);
    // The stack holds stash, group, function. The first remove takes out the group and the second
    // the stash, leaving the function on top.
    duk_remove(ctx, -2);
    duk_remove(ctx, -2);
}

void push_node(duk_context* ctx, const node_ptr& n) {
    push_prelude_function(ctx, "make", "SFNode");
    duk_push_object(ctx);
    // The slot exists before the reference is made, so that storing it
    // cannot fail on memory and leave the reference behind.
    duk_push_pointer(ctx, nullptr);
    duk_put_prop_string(ctx, -2, node_key);
    duk_push_c_function(ctx, free_node, 1);
    duk_set_finalizer(ctx, -2);
    // The copied reference keeps the node alive for as long as the handle exists. The finalizer is
    // already set, so it will be released with the handle.
    duk_push_pointer(ctx, new node_ptr(n));
    duk_put_prop_string(ctx, -2, node_key);
    duk_call(ctx, 1);
}

node_ptr node_of_handle(duk_context* ctx, duk_idx_t index) {
    if (!duk_is_object(ctx, index)) return nullptr;
    duk_get_prop_string(ctx, index, node_key);
    auto* p = static_cast<node_ptr*>(duk_get_pointer(ctx, -1));
    duk_pop(ctx);
    return p ? *p : nullptr;
}

node_ptr node_at(duk_context* ctx, duk_idx_t index) {
    if (!duk_is_object(ctx, index)) return nullptr;
    index = duk_normalize_index(ctx, index);
    duk_get_prop_string(ctx, index, "__h");
    // Copied before the pop, since the pop may drop the last reference to the handle.
    node_ptr n = node_of_handle(ctx, -1);
    duk_pop(ctx);
    return n;
}

void push_value(duk_context* ctx, const field_data& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // Needs its own branch: there is no push_sf for bool, and the call would promote to
            // the integer overload and push 0 or 1.
            if constexpr (std::is_same_v<T, bool>) duk_push_boolean(ctx, v);
            else if constexpr (std::is_same_v<T, image>) push_image(ctx, v);
            else if constexpr (std::is_same_v<T, color> || std::is_same_v<T, vec2f> ||
                               std::is_same_v<T, vec3f> || std::is_same_v<T, rotation> ||
                               std::is_same_v<T, float> || std::is_same_v<T, double> ||
                               std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::string> ||
                               std::is_same_v<T, node_ptr>)
                push_sf(ctx, v);
            else
                push_mf(ctx, type_of(value), v);
        },
        value);
}

bool read_value(duk_context* ctx, duk_idx_t index, field_type t, std::size_t max_elements,
                field_data& out, std::string& problem) {
    reader r{ctx, max_elements, problem};
    index = duk_normalize_index(ctx, index);
    // The type of `blank` selects both the reader overload and the variant's alternative. `out` is
    // assigned only on success, so a refused value leaves it as it was.
    auto sf = [&](auto blank) {
        if (!r.sf(index, blank)) return false;
        out = std::move(blank);
        return true;
    };
    auto mf = [&](auto blank) {
        if (!r.mf(index, type_name(t), blank)) return false;
        out = std::move(blank);
        return true;
    };
    switch (t) {
    case field_type::sfbool: return sf(false);
    case field_type::sfcolor: return sf(color());
    // The literal's type matters: 0.0f reads an SFFloat, while the 0.0 of sftime reads a double.
    case field_type::sffloat: return sf(0.0f);
    case field_type::sfimage: return sf(image());
    case field_type::sfint32: return sf(std::int32_t(0));
    case field_type::sfnode: return sf(node_ptr());
    case field_type::sfrotation: return sf(rotation());
    case field_type::sfstring: return sf(std::string());
    case field_type::sftime: return sf(0.0);
    case field_type::sfvec2f: return sf(vec2f());
    case field_type::sfvec3f: return sf(vec3f());
    case field_type::mfcolor: return mf(std::vector<color>());
    case field_type::mffloat: return mf(std::vector<float>());
    case field_type::mfint32: return mf(std::vector<std::int32_t>());
    case field_type::mfnode: return mf(std::vector<node_ptr>());
    case field_type::mfrotation: return mf(std::vector<rotation>());
    case field_type::mfstring: return mf(std::vector<std::string>());
    case field_type::mftime: return mf(std::vector<double>());
    case field_type::mfvec2f: return mf(std::vector<vec2f>());
    case field_type::mfvec3f: return mf(std::vector<vec3f>());
    }
    return r.fail("unknown field type");
}

}  // namespace zendra::script
