/*
 * Declares X3D's triangle sets, LineSet and ColorRGBA as node types, and rewrites nodes of these
 * types as IndexedFaceSet, IndexedLineSet and Color. A node is made from such a type and filled
 * first, then handed to to_vrml97(), which reads its values once: later changes to the old node's
 * own fields do not reach the new one. Between the steps, faces and runs travel as index lists in
 * which -1 ends each entry, so the strip and fan code serves both indexed and counted sets.
 */
#include "nodes/triangle_sets.h"

#include <map>
#include <vector>

#include "nodes/blank_value.h"
#include "zendra/scene.h"

namespace zendra::x3d {

namespace {

using ft = field_type;
constexpr field_access field = field_access::field;
constexpr field_access exposed = field_access::exposed_field;
constexpr field_access in = field_access::event_in;

field_decl decl(const char* name, ft type, field_access access) {
    return {name, type, access, blank_value(type)};
}
field_decl decl(const char* name, ft type, field_access access, field_data value) {
    return {name, type, access, std::move(value)};
}

// A null `index_field` gives the sets that use their points in order. Otherwise the index list and
// its matching set_ eventIn are added at the end.
std::vector<field_decl> triangle_set_fields(const char* index_field) {
    std::vector<field_decl> f{
        decl("coord", ft::sfnode, exposed),
        decl("color", ft::sfnode, exposed),
        decl("normal", ft::sfnode, exposed),
        decl("texCoord", ft::sfnode, exposed),
        decl("ccw", ft::sfbool, field, true),
        decl("colorPerVertex", ft::sfbool, field, true),
        decl("normalPerVertex", ft::sfbool, field, true),
        decl("solid", ft::sfbool, field, true),
    };
    if (index_field) {
        f.push_back(decl(index_field, ft::mfint32, field));
        f.push_back(decl((std::string("set_") + index_field).c_str(), ft::mfint32, in));
    }
    return f;
}

using type_table = std::map<std::string, std::shared_ptr<const node_type>, std::less<>>;

void add(type_table& t, const char* name, std::vector<field_decl> fields) {
    auto type = std::make_shared<node_type>();
    type->name = name;
    type->fields = std::move(fields);
    t.emplace(name, std::move(type));
}

type_table build_table() {
    type_table t;
    add(t, "IndexedTriangleSet", triangle_set_fields("index"));
    add(t, "IndexedTriangleStripSet", triangle_set_fields("index"));
    add(t, "IndexedTriangleFanSet", triangle_set_fields("index"));
    add(t, "TriangleSet", triangle_set_fields(nullptr));
    auto strips = triangle_set_fields(nullptr);
    strips.push_back(decl("stripCount", ft::mfint32, exposed));
    add(t, "TriangleStripSet", std::move(strips));
    auto fans = triangle_set_fields(nullptr);
    fans.push_back(decl("fanCount", ft::mfint32, exposed));
    add(t, "TriangleFanSet", std::move(fans));
    add(t, "LineSet", {
        decl("coord", ft::sfnode, exposed),
        decl("color", ft::sfnode, exposed),
        decl("vertexCount", ft::mfint32, exposed),
    });
    // Four floats a colour, read as plain floats and grouped here.
    add(t, "ColorRGBA", {decl("color", ft::mffloat, exposed)});
    return t;
}

const type_table& table() {
    static const type_table t = build_table();
    return t;
}

// 0 when the field holds NULL, so a set without coordinates produces no faces.
std::size_t point_count(const node& n, std::string_view field, std::string_view values) {
    const node_ptr& c = n.get<node_ptr>(field);
    return c ? c->get<std::vector<vec3f>>(values).size() : 0;
}

// Names that `from` lacks are skipped, and set() refuses a value of another type. Node values are
// copied as pointers, so both nodes then share the same child.
void copy_fields(const node& from, node& to, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (const field_data* v = from.find(name)) to.set(name, *v);
}

// Drawn without its alpha: the viewer's colours have three parts.
node_ptr color_from_rgba(const node& rgba) {
    std::vector<color> colors;
    const auto& f = rgba.get<std::vector<float>>("color");
    // Stops before an incomplete colour: 10 floats give two colours and the last two floats are
    // dropped.
    for (std::size_t i = 0; i + 4 <= f.size(); i += 4)
        colors.emplace_back(f[i], f[i + 1], f[i + 2]);
    node_ptr c = make_node("Color");
    c->set("color", std::move(colors));
    return c;
}

}  // namespace

std::shared_ptr<const node_type> find_extra_node_type(std::string_view name) {
    auto it = table().find(name);
    return it == table().end() ? nullptr : it->second;
}

// Expects plain triples without -1. Seven indices give two triangles, eight entries with the
// separators, and the seventh is ignored.
std::vector<std::int32_t> triangles_from_list(const std::vector<std::int32_t>& index) {
    std::vector<std::int32_t> out;
    out.reserve(index.size() / 3 * 4);
    for (std::size_t i = 0; i + 2 < index.size(); i += 3)
        out.insert(out.end(), {index[i], index[i + 1], index[i + 2], -1});
    return out;
}

namespace {
// Calls `each` with every -1-separated run of `index`.
template <class F>
void for_each_run(const std::vector<std::int32_t>& index, F each) {
    std::size_t start = 0;
    // Goes one step past the end, so that a last run without a closing -1 is also delivered. For 0
    // 1 2 -1 3 4 5 the runs start at 0 and 4, three long each.
    for (std::size_t i = 0; i <= index.size(); ++i) {
        // The end test must come first, as index[i] does not exist there.
        if (i == index.size() || index[i] < 0) {
            // Two separators in a row, or one at the end, leave an empty run, which is skipped.
            if (i > start) each(&index[start], i - start);
            start = i + 1;
        }
    }
}
}  // namespace

std::vector<std::int32_t> triangles_from_strips(const std::vector<std::int32_t>& index) {
    std::vector<std::int32_t> out;
    for_each_run(index, [&](const std::int32_t* v, std::size_t n) {
        // Every other triangle of a strip turns the other way round;
        // swapping its first two vertices keeps all of them one winding.
        for (std::size_t i = 0; i + 2 < n; ++i) {
            // The strip 0 1 2 3 becomes 0 1 2 -1 and 2 1 3 -1. The count starts afresh with each
            // run.
            if (i % 2 == 0) out.insert(out.end(), {v[i], v[i + 1], v[i + 2], -1});
            else out.insert(out.end(), {v[i + 1], v[i], v[i + 2], -1});
        }
    });
    return out;
}

std::vector<std::int32_t> triangles_from_fans(const std::vector<std::int32_t>& index) {
    std::vector<std::int32_t> out;
    for_each_run(index, [&](const std::int32_t* v, std::size_t n) {
        // All triangles share the first vertex: the fan 0 1 2 3 becomes 0 1 2 -1 and 0 2 3 -1.
        // Runs of fewer than three give nothing.
        for (std::size_t i = 1; i + 1 < n; ++i) out.insert(out.end(), {v[0], v[i], v[i + 1], -1});
    });
    return out;
}

// Numbers the points in order and cuts them into runs: counts 3 and 4 over 7 points give 0 1 2 -1
// 3 4 5 6 -1. `short_run` is reset here and tells the caller that some count was not used.
std::vector<std::int32_t> runs_from_counts(const std::vector<std::int32_t>& counts,
                                           std::size_t vertices, int minimum, bool& short_run) {
    std::vector<std::int32_t> out;
    short_run = false;
    std::size_t next = 0;
    for (std::int32_t c : counts) {
        if (c < minimum) {
            short_run = true;
            // A run that is too short still uses up its points, or the later runs would shift.
            // Counts 3 2 3 with a minimum of 3 over 8 points give 0 1 2 -1 5 6 7 -1.
            if (c > 0) next += static_cast<std::size_t>(c);
            continue;
        }
        // Counts past the points end the list: a short file cannot ask
        // for more indices than it has points.
        if (next + static_cast<std::size_t>(c) > vertices) {
            short_run = true;
            break;
        }
        for (std::int32_t i = 0; i < c; ++i) out.push_back(static_cast<std::int32_t>(next++));
        out.push_back(-1);
    }
    return out;
}

node_ptr to_vrml97(const node_ptr& n, const std::function<void(const std::string&)>& warn) {
    if (!n) return n;
    const std::string& type = n->type().name;
    // Null and types not declared here come back as the same pointer, so this can be called on any
    // node.
    if (!find_extra_node_type(type)) return n;
    node_ptr out;
    if (type == "ColorRGBA") {
        out = color_from_rgba(*n);
    } else if (type == "LineSet") {
        out = make_node("IndexedLineSet");
        copy_fields(*n, *out, {"coord", "color"});
        bool short_run = false;
        out->set("coordIndex", runs_from_counts(n->get<std::vector<std::int32_t>>("vertexCount"),
                                                point_count(*n, "coord", "point"), 2, short_run));
        if (short_run) warn("LineSet: a vertexCount below 2 or past the points is skipped");
    } else {
        out = make_node("IndexedFaceSet");
        copy_fields(*n, *out, {"coord", "color", "normal", "texCoord", "ccw", "colorPerVertex",
                               "normalPerVertex", "solid"});
        // Each triangle is convex; an exporter's triangles need no tessellator.
        out->set("convex", true);
        const auto& index = n->get<std::vector<std::int32_t>>("index");
        const std::size_t points = point_count(*n, "coord", "point");
        std::vector<std::int32_t> faces;
        bool short_run = false;
        if (type == "IndexedTriangleSet") faces = triangles_from_list(index);
        else if (type == "IndexedTriangleStripSet") faces = triangles_from_strips(index);
        else if (type == "IndexedTriangleFanSet") faces = triangles_from_fans(index);
        else if (type == "TriangleSet") {
            std::vector<std::int32_t> all;
            // Leaves out points that do not fill a triangle: of 8 points the first 6 are used.
            for (std::size_t i = 0; i < points - points % 3; ++i) all.push_back(static_cast<std::int32_t>(i));
            faces = triangles_from_list(all);
        } else {
            const bool strips = type == "TriangleStripSet";
            const auto runs = runs_from_counts(
                n->get<std::vector<std::int32_t>>(strips ? "stripCount" : "fanCount"), points, 3, short_run);
            // `runs` has the same -1 form as an index list from a file, so the same two functions
            // apply.
            faces = strips ? triangles_from_strips(runs) : triangles_from_fans(runs);
            if (short_run) warn(type + ": a count below 3 or past the points is skipped");
        }
        out->set("coordIndex", std::move(faces));
    }
    // ColorRGBA inside: the face set's colour node turned too.
    if (const field_data* c = out->find("color"))
        if (const node_ptr* p = std::get_if<node_ptr>(c))
            if (*p && (*p)->type().name == "ColorRGBA") out->set("color", color_from_rgba(**p));
    // The replacement starts without a name, so it takes over the old one.
    out->name(n->name());
    return out;
}

}  // namespace zendra::x3d
