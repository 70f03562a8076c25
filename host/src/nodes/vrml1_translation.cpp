/*
 * Turns trees of VRML 1.0 nodes into VRML97 nodes. A VRML 1.0 property acts on what follows it, so
 * a depth-first walk carries a state of the properties in force, and a shape node turns that state
 * into a Shape with its Appearance and geometry. Beside it goes a context that collects the
 * finished nodes and holds the Transform now open. Separators walk their children with a copy of
 * the state, while a Group passes on the caller's. DEF'd separators and shapes met again in an
 * equal state give the nodes made before, and a budget and a depth limit bound the walk.
 */
#include "nodes/vrml1_translation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "nodes/vrml1_matrix.h"
#include "zendra/scene.h"

namespace zendra::vrml1 {

namespace {

using ints = std::vector<std::int32_t>;
using colors = std::vector<color>;
using floats = std::vector<float>;
using strings = std::vector<std::string>;
using vec3s = std::vector<vec3f>;
using vec2s = std::vector<vec2f>;
using nodes = std::vector<node_ptr>;

// How a MaterialBinding or NormalBinding spreads its values over a shape.
enum class binding : unsigned char {
    // What default_binding means depends on the use: for materials it is one value for the whole
    // shape, for normals an indexed value per vertex. Part and face are the same in a face set but
    // not in a line set, where a part is one segment.
    default_binding, overall, per_part, per_part_indexed, per_face, per_face_indexed, per_vertex,
    per_vertex_indexed,
};

// An absent field, an empty one and an unknown word all give the default binding.
binding binding_of(const tree_node& n) {
    const strings* w = n.get_if<strings>("value");
    if (!w || w->empty()) return binding::default_binding;
    static const std::pair<std::string_view, binding> names[] = {
        {"DEFAULT", binding::default_binding}, {"OVERALL", binding::overall},
        {"PER_PART", binding::per_part}, {"PER_PART_INDEXED", binding::per_part_indexed},
        {"PER_FACE", binding::per_face}, {"PER_FACE_INDEXED", binding::per_face_indexed},
        {"PER_VERTEX", binding::per_vertex}, {"PER_VERTEX_INDEXED", binding::per_vertex_indexed},
    };
    for (const auto& [name, b] : names)
        if (name == w->front()) return b;
    return binding::default_binding;
}

bool has_word(const strings& words, std::string_view w) {
    return std::find(words.begin(), words.end(), w) != words.end();
}

// Enum values come as a list of words, of which the first counts.
std::string first_word(const tree_node& n, std::string_view field, std::string fallback) {
    const strings* w = n.get_if<strings>(field);
    return w && !w->empty() ? w->front() : fallback;
}

// An index field a file wrote: VRML 1.0 writes [-1] for "none".
const ints* written_indices(const tree_node& n, std::string_view field) {
    // Null tells the caller to work out indices of its own. Only a single negative number counts
    // as none: [-1, 2] is returned as written.
    const ints* v = n.get_if<ints>(field);
    if (!v || v->empty() || (v->size() == 1 && (*v)[0] < 0)) return nullptr;
    return v;
}

// The properties in force at a node: what came before it in its Separator.
struct state {
    // These point into the tree being translated and own nothing, so the tree must outlive the
    // state. They are compared by address: two Material nodes with equal values are still two
    // states.
    const tree_node* material = nullptr;
    binding material_binding = binding::default_binding;
    const tree_node* coordinates = nullptr;
    const tree_node* normals = nullptr;
    binding normal_binding = binding::default_binding;
    const tree_node* texture_coordinates = nullptr;
    const tree_node* texture = nullptr;
    const tree_node* texture_transform = nullptr;
    const tree_node* font = nullptr;
    // ShapeHints
    bool ccw = true;
    // False until a ShapeHints says otherwise, so both sides of a face are drawn. VRML97's default
    // is true, which is why face_set has to write the field even for a file without hints.
    bool solid = false;
    bool convex = true;
    float crease_angle = 0.5f;

    // The state is part of the key under which made nodes are kept. A property added to the struct
    // but not here would let two different states share one result.
    auto tie() const {
        return std::tie(material, material_binding, coordinates, normals, normal_binding, texture_coordinates,
                        texture, texture_transform, font, ccw, solid, convex, crease_angle);
    }
    bool operator<(const state& o) const { return tie() < o.tie(); }
};

// Where nodes go as they are made. A transform applies to everything
// after it up to the end of its Separator: the first one in a group
// becomes a Transform holding the rest; each later one closes that and
// opens a Transform of the two together beside it, so that a long run
// of transforms nests no deeper than one.
struct context {
    // The open Transform is already in this list, at its place among its siblings; only its
    // children are still to come.
    nodes base;                // the group's own children
    node_ptr open;             // the Transform that takes what comes now; null for none
    // Held back from the open Transform until close_open, so its `children` field is not filled
    // while it is open.
    nodes open_items;
    // Everything since the group's start, for row vectors; worked out
    // from the open Transform's fields when a second transform comes.
    mat4f matrix;
    bool matrix_known = true;

    // Ask again for each node added: a transform in between changes which list this is.
    nodes& items() { return open ? open_items : base; }

    // Hands the gathered nodes to the open Transform. The clear makes the list certainly empty
    // again after the move, and transform() relies on that to see whether anything has come since.
    void close_open() {
        if (open) open->set("children", std::move(open_items));
        open = nullptr;
        open_items.clear();
    }
    // Closes the open Transform first, or its children would be lost, and then gives the list
    // away. The context is spent after this.
    nodes close() {
        close_open();
        return std::move(base);
    }
};

// The row-vector matrix of a Transform's fields, P' = T C R SR S -SR -C P
// for column vectors.
mat4f transform_matrix(const vec3f& t, const rotation& r, const vec3f& s, const rotation& so, const vec3f& c) {
    // With row vectors the factors apply from left to right. A scale of 2 about the centre (1, 0,
    // 0) takes the point (3, 0, 0) to (2, 0, 0), then (4, 0, 0), then back to (5, 0, 0).
    const rotation so_back(so.x, so.y, so.z, -so.angle);
    return mat4f::translation(vec3f(-c.x, -c.y, -c.z)) * mat4f::rotation(so_back) * mat4f::scale(s) *
           mat4f::rotation(so) * mat4f::rotation(r) * mat4f::translation(c) * mat4f::translation(t);
}

// Sets `field` only where `value` is not the VRML97 default: most files
// leave most fields as they are, and each set looks the field up by name.
template <class T>
void set_changed(node& n, std::string_view field, const T& value, const T& fallback) {
    // Right only for a fresh node: on one already filled, skipping a default would leave the older
    // value standing.
    if (!(value == fallback)) n.set(field, value);
}
// A turn by zero is no turn about any axis, so the axis is not compared.
void set_changed(node& n, std::string_view field, const rotation& value) {
    if (value.angle != 0.0f) n.set(field, value);
}

// The node types the translation tells apart, found once a node by a
// table rather than by a chain of comparisons.
enum class kind : unsigned char {
    other, separator, group, transform_separator, switch_node, anchor, lod, transform, material,
    material_binding, coordinates, normals, normal_binding, texture_coordinates, texture, texture_transform,
    font_style, shape_hints, light, camera, inline_world, info,
};

kind kind_of(std::string_view type) {
    // The shape types are not listed and come out as `other`, which visit sends to shape(). The
    // five transform types share one kind, and transform() tells them apart by name.
    static const std::unordered_map<std::string_view, kind> kinds{
        {"Separator", kind::separator}, {"Group", kind::group},
        {"TransformSeparator", kind::transform_separator}, {"Switch", kind::switch_node},
        {"WWWAnchor", kind::anchor}, {"LOD", kind::lod}, {"Transform", kind::transform},
        {"Translation", kind::transform}, {"Rotation", kind::transform}, {"Scale", kind::transform},
        {"MatrixTransform", kind::transform}, {"Material", kind::material},
        {"MaterialBinding", kind::material_binding}, {"Coordinate3", kind::coordinates},
        {"Normal", kind::normals}, {"NormalBinding", kind::normal_binding},
        {"TextureCoordinate2", kind::texture_coordinates}, {"Texture2", kind::texture},
        {"Texture2Transform", kind::texture_transform}, {"FontStyle", kind::font_style},
        {"ShapeHints", kind::shape_hints}, {"DirectionalLight", kind::light}, {"PointLight", kind::light},
        {"SpotLight", kind::light}, {"PerspectiveCamera", kind::camera}, {"OrthographicCamera", kind::camera},
        {"WWWInline", kind::inline_world}, {"Info", kind::info},
    };
    auto found = kinds.find(type);
    return found == kinds.end() ? kind::other : found->second;
}

// Far enough to reach everything: VRML 1.0 lights have no radius.
constexpr float unbounded_radius = 1e9f;

class translator {
public:
    // All three are kept as references and must outlive the translator. `budget` and `named` are
    // the caller's own and change as the walk goes on.
    translator(const translation_hooks& hooks, std::size_t& budget, std::map<std::string, node_ptr>& named)
        : hooks_(hooks), budget_(budget), named_(named) {}

    // One state and one context serve all the roots, so a Material or a Translation at the top of
    // the file acts on the roots after it.
    nodes run(const std::vector<tree_ptr>& roots) {
        context c;
        state st;
        for (const tree_ptr& r : roots) visit(*r, st, c, 0);
        return c.close();
    }

private:
    const translation_hooks& hooks_;
    std::size_t& budget_;
    std::map<std::string, node_ptr>& named_;
    // These two flags let each limit warn once, however many nodes run into it.
    bool exhausted_ = false;
    bool too_deep_ = false;

    // What the same node in the same state made before: a Separator or a
    // shape is drawn alike wherever that holds, so USEs share it.
    std::map<std::pair<const tree_node*, state>, nodes> made_;
    // Keyed by the tree node alone, since what such a node turns into does not depend on the
    // state. Null results are kept too.
    std::map<const tree_node*, node_ptr> property_nodes_;  // Coordinate, Normal, textures, Color
    // The Appearances made last, kept in place: shapes in a row mostly
    // share one.
    using appearance_key = std::tuple<const tree_node*, std::size_t, const tree_node*, const tree_node*, bool>;
    static constexpr std::size_t recent_appearances = 8;
    // A ring of eight slots that start out null; next_appearance_ is the slot to be overwritten
    // next.
    std::vector<std::pair<appearance_key, node_ptr>> appearances_ =
        std::vector<std::pair<appearance_key, node_ptr>>(recent_appearances);
    std::size_t next_appearance_ = 0;
    node_ptr next_shape_;  // made ahead for the shape being translated

    // Takes `cost` from the budget; false (once with a warning) when it is spent.
    bool spend(const tree_node& at, std::size_t cost) {
        // A cost equal to what is left still passes: with 5 left, a cost of 5 leaves 0 and the
        // next visit fails. The shape code ignores the result and finishes the node in hand; the
        // walk then stops because visit asks first.
        if (exhausted_) return false;
        if (cost > budget_) {
            exhausted_ = true;
            budget_ = 0;
            hooks_.warn(at, "the world makes too many nodes; the rest is not read");
            return false;
        }
        budget_ -= cost;
        return true;
    }

    node_ptr make(std::string_view type) { return make_node(type); }

    // The first name wins on the node, and the first node wins for a name. DEF A Translation
    // followed at once by DEF B Rotation makes one Transform, called A but found under both names.
    void name(const tree_node& n, const node_ptr& made) {
        if (n.def.empty() || !made) return;
        if (made->name().empty()) made->name(std::string(n.def));
        named_.emplace(std::string(n.def), made);
    }

    void add(context& c, const tree_node& n, node_ptr made) {
        if (!made) return;
        name(n, made);
        c.items().push_back(std::move(made));
    }

    void visit(const tree_node& n, state& st, context& c, int depth) {
        // Charged before anything else, so that a node met through USE costs again each time. A
        // small file whose USEs multiply into a huge tree thus ends at the budget.
        if (!spend(n, 1)) return;
        if (!n.known) return;  // reported where it was read
        // Roots are at depth 0, so the levels 0 to max_depth - 1 are walked. This bounds the
        // recursion as well as the output.
        if (depth >= hooks_.max_depth) {
            if (!too_deep_) hooks_.warn(n, "nodes nest deeper than " + std::to_string(hooks_.max_depth) +
                                               " levels where USE puts them; the deeper ones are not drawn");
            too_deep_ = true;
            return;
        }
        switch (kind_of(n.type)) {
        case kind::separator: return separator(n, st, c, depth);
        case kind::group:
            // Both the state and the context are the caller's: a Material or transform inside a
            // VRML 1.0 Group goes on acting after it. A VRML97 Group would end the transform, so
            // none is made.
            for (const tree_ptr& child : n.children) visit(*child, st, c, depth + 1);
            return;
        case kind::transform_separator: {
            // The matrix is restored after it; every other property holds on.
            context inner;
            for (const tree_ptr& child : n.children) visit(*child, st, inner, depth + 1);
            node_ptr g = make("Group");
            g->set("children", inner.close());
            return add(c, n, std::move(g));
        }
        case kind::switch_node: {
            // The default of -1 shows nothing, as does a number past the last child. The chosen
            // child works on the caller's state, so a Switch can select a property for the nodes
            // that follow.
            const std::int32_t which = n.get<std::int32_t>("whichChild", -1);
            if (which == -3) {  // every child, as a Group
                for (const tree_ptr& child : n.children) visit(*child, st, c, depth + 1);
            } else if (which >= 0 && static_cast<std::size_t>(which) < n.children.size()) {
                visit(*n.children[static_cast<std::size_t>(which)], st, c, depth + 1);
            }
            return;
        }
        case kind::anchor: return anchor(n, st, c, depth);
        case kind::lod: return lod(n, st, c, depth);
        case kind::transform: return transform(n, c);
        // Properties are only noted here, the latest replacing the one before. Their VRML97 nodes
        // are made when a shape first needs them, so an unused one costs just its visit.
        case kind::material: st.material = &n; return;
        case kind::material_binding: st.material_binding = binding_of(n); return;
        case kind::coordinates: st.coordinates = &n; return;
        case kind::normals: st.normals = &n; return;
        case kind::normal_binding: st.normal_binding = binding_of(n); return;
        case kind::texture_coordinates: st.texture_coordinates = &n; return;
        case kind::texture: st.texture = &n; return;
        case kind::texture_transform: st.texture_transform = &n; return;
        case kind::font_style: st.font = &n; return;
        case kind::shape_hints: return shape_hints(n, st);
        case kind::light: return add(c, n, light(n));
        case kind::camera: return add(c, n, camera(n));
        case kind::inline_world: return add(c, n, inline_world(n));
        case kind::info: return;
        case kind::other: return shape(n, st, c);
        }
    }

    // ---- groups ---------------------------------------------------------

    // The children in a state of their own, kept in a Group.
    node_ptr separate(const tree_node& n, const state& st, int depth, const char* type = "Group",
                      const char* children = "children") {
        // Made before what it holds, as a parser would: the nodes of a
        // subtree then lie in memory in the order they are freed.
        node_ptr g = make(type);
        // A copy, so that what the children set ends with them.
        state inner_state = st;
        context inner;
        inner.base.reserve(n.children.size());
        for (const tree_ptr& child : n.children) visit(*child, inner_state, inner, depth + 1);
        g->set(children, inner.close());
        return g;
    }

    void separator(const tree_node& n, const state& st, context& c, int depth) {
        // Only a DEF'd node can be met again.
        if (n.def.empty()) {
            // What a single node holds needs no Group around it, unless it
            // is a DirectionalLight, which lights the group it stands in.
            state inner_state = st;
            context inner;
            for (const tree_ptr& child : n.children) visit(*child, inner_state, inner, depth + 1);
            nodes made = inner.close();
            // A Separator holding a Translation and a Cube makes one Transform, which goes
            // straight to the parent. An open Transform counts as one node however much it holds.
            // With nothing made, an empty Group still stands for the Separator.
            if (made.size() == 1 && made[0]->type().name != "DirectionalLight") {
                c.items().push_back(std::move(made[0]));
                return;
            }
            node_ptr g = make("Group");
            g->set("children", std::move(made));
            return add(c, n, std::move(g));
        }
        // Node and state together decide the look. A DEF'd Separator used again under another
        // Material is translated afresh; used again under the same properties, it gives the Group
        // already made.
        auto key = std::make_pair(&n, st);
        auto found = made_.find(key);
        if (found != made_.end()) {
            // The same node goes in again rather than a copy, and the children are not visited, so
            // this use costs one unit of the budget.
            for (const node_ptr& m : found->second) c.items().push_back(m);
            return;
        }
        node_ptr g = separate(n, st, depth);
        made_[key] = {g};
        add(c, n, std::move(g));
    }

    void anchor(const tree_node& n, const state& st, context& c, int depth) {
        // An anchor is a Separator too: its properties and transforms do not reach the nodes after
        // it.
        node_ptr a = separate(n, st, depth, "Anchor");
        const std::string url = n.get<std::string>("name", "");
        if (!url.empty()) a->set("url", strings{hooks_.url(url)});
        a->set("description", n.get<std::string>("description", ""));
        add(c, n, std::move(a));
    }

    void lod(const tree_node& n, const state& st, context& c, int depth) {
        nodes levels;
        for (const tree_ptr& child : n.children) {
            // Each level starts from the state before the LOD, so a Material in one level does not
            // reach the next.
            state inner_state = st;
            context inner;
            visit(*child, inner_state, inner, depth + 1);
            nodes made = inner.close();
            // One Group for each child, even for a child that makes no node or several: `range`
            // picks levels by position, and a level more or less would shift all those after it.
            node_ptr g = make("Group");
            g->set("children", std::move(made));
            levels.push_back(std::move(g));
        }
        node_ptr l = make("LOD");
        l->set("level", std::move(levels));
        if (const floats* r = n.get_if<floats>("range")) l->set("range", *r);
        l->set("center", n.get<vec3f>("center", vec3f()));
        add(c, n, std::move(l));
    }

    // ---- transforms -----------------------------------------------------

    void transform(const tree_node& n, context& c) {
        const std::string_view type = n.type;
        // Each type fills in its own fields below and leaves the others as they start here. The
        // last branch is the MatrixTransform's; one without a matrix changes nothing.
        vec3f translation, center, scale(1, 1, 1);
        rotation turn, scale_orientation;
        if (type == "Transform") {
            translation = n.get<vec3f>("translation", vec3f());
            turn = n.get<rotation>("rotation", rotation());
            scale = n.get<vec3f>("scaleFactor", vec3f(1, 1, 1));
            scale_orientation = n.get<rotation>("scaleOrientation", rotation());
            center = n.get<vec3f>("center", vec3f());
        } else if (type == "Translation") {
            translation = n.get<vec3f>("translation", vec3f());
        } else if (type == "Rotation") {
            turn = n.get<rotation>("rotation", rotation());
        } else if (type == "Scale") {
            scale = n.get<vec3f>("scaleFactor", vec3f(1, 1, 1));
        } else if (const floats* m = n.get_if<floats>("matrix")) {
            const transform_parts p = decompose_matrix(*m);
            if (p.projective) hooks_.warn(n, "the projective part of this matrix is not drawn");
            translation = p.translation;
            turn = p.orientation;
            scale = p.scale;
            scale_orientation = p.scale_orientation;
        }
        // With no Transform open, the values can go in as they are and no matrix is needed. That
        // spares the arithmetic where a group has a single transform.
        const bool first = !c.open;
        if (first) {
            c.matrix_known = false;
        } else {
            // Must be read before the fields are written below. From then on the product itself is
            // carried along, so the rounding of one decomposition does not enter the next.
            if (!c.matrix_known) {
                const node& open = *c.open;
                c.matrix = transform_matrix(open.get<vec3f>("translation"), open.get<rotation>("rotation"),
                                            open.get<vec3f>("scale"), open.get<rotation>("scaleOrientation"),
                                            open.get<vec3f>("center"));
                c.matrix_known = true;
            }
            // The later transform acts first on what follows.
            c.matrix = transform_matrix(translation, turn, scale, scale_orientation, center) * c.matrix;
            const mat4f& m = c.matrix;
            // The product is split again because one Transform has to say both. A Translation by
            // (1, 0, 0) and then a Scale of 2 take x to 2x + 1, giving translation 1 and scale 2;
            // in the other order x goes to 2x + 2, giving translation 2.
            const transform_parts p = decompose_matrix(std::vector<float>(m.data(), m.data() + 16));
            translation = p.translation;
            turn = p.orientation;
            scale = p.scale;
            scale_orientation = p.scale_orientation;
            // The matrix already contains the effect of the centre; keeping it would apply it
            // twice.
            center = vec3f();
        }
        // Transforms in a row, with nothing between, are one Transform.
        if (first || !c.open_items.empty()) {
            // Reached for the first transform, or when something was added since the last one.
            // Otherwise the open Transform is still empty and is simply given the combined values.
            c.close_open();
            c.base.push_back(make("Transform"));
            c.open = c.base.back();
        }
        node& t = *c.open;
        if (first) {  // a fresh Transform: its defaults stand where the file's values are theirs
            set_changed(t, "translation", translation, vec3f());
            set_changed(t, "rotation", turn);
            set_changed(t, "scale", scale, vec3f(1, 1, 1));
            set_changed(t, "scaleOrientation", scale_orientation);
            set_changed(t, "center", center, vec3f());
        } else {
            // This may be a Transform already filled by the transform before, so defaults are
            // written as well.
            t.set("translation", translation);
            t.set("rotation", turn);
            t.set("scale", scale);
            t.set("scaleOrientation", scale_orientation);
            t.set("center", center);
        }
        name(n, c.open);
    }

    // ---- properties -----------------------------------------------------

    static void shape_hints(const tree_node& n, state& st) {
        // A ShapeHints sets all four values: a field it leaves out returns to its default, not to
        // that of the hints before it. SOLID without a vertexOrdering therefore leaves `solid`
        // false.
        const std::string ordering = first_word(n, "vertexOrdering", "UNKNOWN_ORDERING");
        const bool known_ordering = ordering == "CLOCKWISE" || ordering == "COUNTERCLOCKWISE";
        st.ccw = ordering != "CLOCKWISE";
        // Back faces may be culled only where the faces' order is known.
        st.solid = known_ordering && first_word(n, "shapeType", "UNKNOWN_SHAPE_TYPE") == "SOLID";
        st.convex = first_word(n, "faceType", "CONVEX") == "CONVEX";
        st.crease_angle = n.get<float>("creaseAngle", 0.5f);
    }

    // The VRML97 node for a property node, made once.
    template <class Make>
    node_ptr property(const tree_node* n, Make make_one) {
        // `make_one` runs at the first use of the node, and later shapes share the result. A null
        // result is remembered as well, so an empty Normal is not looked at again. No property in
        // force gives null.
        if (!n) return nullptr;
        auto found = property_nodes_.find(n);
        if (found != property_nodes_.end()) return found->second;
        node_ptr made = make_one(*n);
        if (made) name(*n, made);
        property_nodes_.emplace(n, made);
        return made;
    }

    node_ptr coordinate(const tree_node* n) {
        return property(n, [&](const tree_node& c) {
            node_ptr p = make("Coordinate");
            if (const vec3s* v = c.get_if<vec3s>("point")) {
                // Long lists count against the budget at one unit for eight values: 800 points
                // cost 100, and fewer than eight cost nothing.
                spend(c, v->size() / 8);
                p->set("point", *v);
            } else {
                p->set("point", vec3s{vec3f()});  // VRML 1.0's default: one point at the origin
            }
            return p;
        });
    }

    node_ptr normal(const tree_node* n) {
        return property(n, [&](const tree_node& c) -> node_ptr {
            const vec3s* v = c.get_if<vec3s>("vector");
            // With null here face_set writes no normals, and a VRML97 browser then works them out
            // from the faces and the crease angle.
            if (!v || v->empty()) return nullptr;
            spend(c, v->size() / 8);
            node_ptr p = make("Normal");
            p->set("vector", *v);
            return p;
        });
    }

    node_ptr texture_coordinate(const tree_node* n) {
        return property(n, [&](const tree_node& c) {
            node_ptr p = make("TextureCoordinate");
            const vec2s* v = c.get_if<vec2s>("point");
            spend(c, v ? v->size() / 8 : 0);
            p->set("point", v ? *v : vec2s{vec2f()});
            return p;
        });
    }

    node_ptr texture(const tree_node* n) {
        return property(n, [&](const tree_node& c) -> node_ptr {
            node_ptr tex;
            const image* img = c.get_if<image>("image");
            const std::string file = c.get<std::string>("filename", "");
            // Pixels in the file come before a file name, but only where the image has a size and
            // data; otherwise the name is tried.
            if (img && img->width > 0 && img->height > 0 && !img->pixels.empty()) {
                tex = make("PixelTexture");
                tex->set("image", *img);
            } else if (!file.empty()) {
                tex = make("ImageTexture");
                tex->set("url", strings{hooks_.url(file)});
            } else {
                return nullptr;  // an empty Texture2 turns texturing off
            }
            tex->set("repeatS", first_word(c, "wrapS", "REPEAT") != "CLAMP");
            tex->set("repeatT", first_word(c, "wrapT", "REPEAT") != "CLAMP");
            return tex;
        });
    }

    node_ptr texture_transform(const tree_node* n) {
        return property(n, [&](const tree_node& c) {
            node_ptr t = make("TextureTransform");
            t->set("translation", c.get<vec2f>("translation", vec2f()));
            t->set("rotation", c.get<float>("rotation", 0.0f));
            t->set("scale", c.get<vec2f>("scaleFactor", vec2f(1, 1)));
            t->set("center", c.get<vec2f>("center", vec2f()));
            return t;
        });
    }

    // The diffuse colours of a Material, as a Color node; null when it
    // has fewer than two (one colour is the material's own).
    node_ptr diffuse_colors(const tree_node* m) {
        if (!m) return nullptr;
        const colors* d = m->get_if<colors>("diffuseColor");
        if (!d || d->size() < 2) return nullptr;
        // Kept in the same map as the other properties. The keys cannot clash, because a Material
        // never goes through property().
        auto found = property_nodes_.find(m);
        if (found != property_nodes_.end()) return found->second;
        spend(*m, d->size() / 8);
        node_ptr c = make("Color");
        c->set("color", *d);
        property_nodes_.emplace(m, c);
        return c;
    }

    template <class T>
    static T pick(const tree_node* m, std::string_view field, std::size_t i, T fallback) {
        // The index wraps around: with three values, index 4 takes value 1. An absent or empty
        // list gives the fallback.
        const std::vector<T>* list = m ? m->get_if<std::vector<T>>(field) : nullptr;
        if (!list || list->empty()) return fallback;
        return (*list)[i % list->size()];
    }

    // Material `i` of the state's Material. Lines and points have no
    // normals to light them: they show the diffuse colour, or the
    // emissive one where the file set it.
    node_ptr material(const tree_node* m, std::size_t i, bool unlit) {
        const color diffuse = pick(m, "diffuseColor", i, color(0.8f, 0.8f, 0.8f));
        const color ambient = pick(m, "ambientColor", i, color(0.2f, 0.2f, 0.2f));
        const color emissive = pick(m, "emissiveColor", i, color());
        node_ptr mat = make("Material");
        node& v = *mat;
        set_changed(v, "diffuseColor", diffuse, color(0.8f, 0.8f, 0.8f));
        set_changed(v, "specularColor", pick(m, "specularColor", i, color()), color());
        const bool glows = emissive.r > 0 || emissive.g > 0 || emissive.b > 0;
        // VRML97 does not light lines and points and draws them in the emissive colour, so a red
        // diffuse colour has to be moved there or they would come out black.
        set_changed(v, "emissiveColor", unlit && !glows ? diffuse : emissive, color());
        set_changed(v, "shininess", std::clamp(pick(m, "shininess", i, 0.2f), 0.0f, 1.0f), 0.2f);
        set_changed(v, "transparency", std::clamp(pick(m, "transparency", i, 0.0f), 0.0f, 1.0f), 0.0f);
        // VRML97 scales the diffuse colour for ambient light.
        const float d = std::max({diffuse.r, diffuse.g, diffuse.b});
        const float a = std::max({ambient.r, ambient.g, ambient.b});
        // The ratio of the brightest channels. VRML 1.0's defaults give 0.2 / 0.8 = 0.25, which
        // differs from VRML97's 0.2 and is written. A black diffuse colour gives 0 in place of a
        // division by zero.
        set_changed(v, "ambientIntensity", d > 0 ? std::clamp(a / d, 0.0f, 1.0f) : 0.0f, 0.2f);
        return mat;
    }

    node_ptr appearance(const state& st, std::size_t material_index, bool unlit) {
        const auto key = std::make_tuple(st.material, material_index, st.texture, st.texture_transform, unlit);
        // The null test matters: an empty slot's key equals that of a lit shape with no Material
        // and no texture, and would otherwise match it.
        for (const auto& [k, a] : appearances_)
            if (a && k == key) return a;
        node_ptr a = make("Appearance");
        a->set("material", material(st.material, material_index, unlit));
        // A texture transform is looked at only where there is a texture for it to act on.
        if (node_ptr t = texture(st.texture)) {
            a->set("texture", t);
            if (node_ptr tt = texture_transform(st.texture_transform)) a->set("textureTransform", tt);
        }
        // The slot overwritten is the one filled longest ago. Shapes that already hold its
        // Appearance keep it.
        appearances_[next_appearance_] = {key, a};
        next_appearance_ = (next_appearance_ + 1) % recent_appearances;
        return a;
    }

    node_ptr shape_of(const state& st, node_ptr geometry, std::size_t material_index = 0, bool unlit = false) {
        node_ptr s;
        // The Shape made ahead carries material 0, so it fits only that index. Its Appearance is
        // set already, and `unlit` is not looked at here.
        if (next_shape_ && material_index == 0) {
            s = std::move(next_shape_);
        } else {
            s = make("Shape");
            s->set("appearance", appearance(st, material_index, unlit));
        }
        s->set("geometry", std::move(geometry));
        return s;
    }

    // ---- shapes ---------------------------------------------------------

    void shape(const tree_node& n, const state& st, context& c) {
        // Only DEF'd shapes are looked up and stored; any other is met once, and storing it would
        // only fill the map.
        const auto key = std::make_pair(&n, st);
        if (!n.def.empty()) {
            auto found = made_.find(key);
            if (found != made_.end()) {
                for (const node_ptr& m : found->second) c.items().push_back(m);
                return;
            }
        }
        nodes made;
        const std::string_view t = n.type;
        // The Shape and its Appearance come before the geometry, as they
        // do in a VRML97 file.
        next_shape_ = make("Shape");
        // The unlit choice must agree with what line_set and point_set pass to shape_of, because
        // this Appearance is the one they get.
        next_shape_->set("appearance", appearance(st, 0, t == "IndexedLineSet" || t == "PointSet"));
        if (t == "Cube") made.push_back(cube(n, st));
        else if (t == "Sphere") made.push_back(sphere(n, st));
        else if (t == "Cone") made = cone(n, st);
        else if (t == "Cylinder") made = cylinder(n, st);
        else if (t == "IndexedFaceSet") made.push_back(face_set(n, st));
        else if (t == "IndexedLineSet") made.push_back(line_set(n, st));
        else if (t == "PointSet") made.push_back(point_set(n, st));
        else if (t == "AsciiText") made.push_back(text(n, st));
        // Dropped if no geometry took it, as when a cone's sides are not drawn; left in place, it
        // would go to a later shape with the wrong Appearance.
        next_shape_ = nullptr;
        // A cone split by part makes several Shapes under one DEF; the name goes to the first.
        if (!made.empty()) name(n, made.front());
        for (const node_ptr& m : made) c.items().push_back(m);
        if (!n.def.empty()) made_.emplace(key, std::move(made));
    }

    node_ptr cube(const tree_node& n, const state& st) {
        node_ptr box = make("Box");
        set_changed(*box, "size", vec3f(n.get<float>("width", 2.0f), n.get<float>("height", 2.0f),
                                        n.get<float>("depth", 2.0f)), vec3f(2, 2, 2));
        return shape_of(st, std::move(box));
    }

    node_ptr sphere(const tree_node& n, const state& st) {
        node_ptr s = make("Sphere");
        set_changed(*s, "radius", n.get<float>("radius", 1.0f), 1.0f);
        return shape_of(st, std::move(s));
    }

    // Whether a part is drawn, from the words of `parts`.
    static bool part(const tree_node& n, std::string_view name) {
        // No `parts` field means every part, while a list with none of the known words means none.
        const strings* w = n.get_if<strings>("parts");
        return !w || has_word(*w, "ALL") || has_word(*w, name);
    }

    // The two are alike here, since Cone and Cylinder have no index field to tell them apart.
    static bool per_part(const state& st) {
        return st.material_binding == binding::per_part || st.material_binding == binding::per_part_indexed;
    }

    // Cone and Cylinder: one shape, or one a part where each part has a
    // material of its own.
    nodes round_shape(const tree_node& n, const state& st, const char* type,
                      const std::vector<std::pair<const char*, const char*>>& parts,
                      const std::function<void(node&)>& sizes) {
        std::vector<std::string_view> drawn;
        for (const auto& [word, field] : parts)
            if (part(n, word)) drawn.push_back(field);
        nodes made;
        // Without a part to draw there is no Shape at all.
        if (drawn.empty()) return made;
        // Fewer than two diffuse colours cannot tell the parts apart, so one shape does even when
        // the binding is per part.
        if (!per_part(st) || !diffuse_colors(st.material)) {
            node_ptr g = make(type);
            sizes(*g);
            for (const auto& p : parts) g->set(p.second, part(n, p.first));
            made.push_back(shape_of(st, std::move(g)));
            return made;
        }
        // `i` counts all the parts and not just those drawn, so a part keeps its material when
        // others are left out. A cylinder with only BOTTOM takes material 2, which wraps to 0 in a
        // list of two.
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (!part(n, parts[i].first)) continue;
            node_ptr g = make(type);
            sizes(*g);
            // One flag is true in each shape, so the shapes together draw each part once.
            for (std::size_t j = 0; j < parts.size(); ++j) g->set(parts[j].second, i == j);
            made.push_back(shape_of(st, std::move(g), i));
        }
        return made;
    }

    nodes cone(const tree_node& n, const state& st) {
        return round_shape(n, st, "Cone", {{"SIDES", "side"}, {"BOTTOM", "bottom"}}, [&](node& g) {
            g.set("bottomRadius", n.get<float>("bottomRadius", 1.0f));
            g.set("height", n.get<float>("height", 2.0f));
        });
    }

    nodes cylinder(const tree_node& n, const state& st) {
        return round_shape(n, st, "Cylinder", {{"SIDES", "side"}, {"TOP", "top"}, {"BOTTOM", "bottom"}},
                           [&](node& g) {
                               g.set("radius", n.get<float>("radius", 1.0f));
                               g.set("height", n.get<float>("height", 2.0f));
                           });
    }

    // Indices for values bound per vertex in the order the vertices come
    // (PER_VERTEX): 0, 1, 2, -1, 3, ... laid out as `coord_index`.
    static ints running_indices(const ints& coord_index, std::size_t count) {
        // The values run on across faces and start again when they are used up: [5, 6, 7, -1, 5,
        // 7, 8, -1] with a count of 4 gives [0, 1, 2, -1, 3, 0, 1, -1]. `count` must not be zero;
        // callers come here only with a list that has values.
        ints out;
        out.reserve(coord_index.size());
        std::size_t next = 0;
        for (std::int32_t i : coord_index) out.push_back(i < 0 ? -1 : static_cast<std::int32_t>(next++ % count));
        return out;
    }

    // A face is a run of indices with at least one in it. [0, 1, 2, -1, -1, 3, 4, 5] has two: the
    // second -1 ends nothing, and the last face counts without its -1.
    static std::size_t face_count(const ints& coord_index) {
        std::size_t faces = 0;
        bool open = false;
        for (std::int32_t i : coord_index) {
            if (i < 0) {
                if (open) ++faces;
                open = false;
            } else {
                open = true;
            }
        }
        return faces + (open ? 1 : 0);
    }

    // Indices into `count` values, wrapped into range; -1 kept where it
    // ends a face, when `separators`.
    static ints wrapped(const ints& index, std::size_t count, bool separators) {
        // With a count of 4, [5, -1, 2] becomes [1, -1, 2] with separators and [1, 0, 2] without.
        // A list per face has no separators, so a negative entry turns into 0 to keep the later
        // faces in step. `count` must not be zero here either.
        ints out;
        out.reserve(index.size());
        for (std::int32_t i : index) {
            if (i < 0) {
                if (separators) out.push_back(-1);
                else out.push_back(0);
            } else {
                out.push_back(static_cast<std::int32_t>(static_cast<std::size_t>(i) % count));
            }
        }
        return out;
    }

    // Per-face or per-vertex colour or normal indices for `b`; sets
    // `per_vertex_out`. False where the binding gives every face one value.
    static bool bound_indices(binding b, const tree_node& n, std::string_view index_field, const ints& coord_index,
                              std::size_t count, bool default_per_vertex, ints& out, bool& per_vertex_out) {
        if (b == binding::default_binding) b = default_per_vertex ? binding::per_vertex_indexed : binding::overall;
        const ints* given = written_indices(n, index_field);
        switch (b) {
        case binding::overall:
            per_vertex_out = false;
            // VRML97 has no overall binding for these values, so each face gets index 0.
            out.assign(face_count(coord_index), 0);
            return true;
        case binding::per_part:
        case binding::per_face:
            per_vertex_out = false;
            // A list of zeros, one per face, has no negative entry, so running_indices numbers it
            // straight through: three faces and two values give 0, 1, 0.
            out = running_indices(ints(face_count(coord_index), 0), count);
            return true;
        case binding::per_part_indexed:
        case binding::per_face_indexed:
            per_vertex_out = false;
            // The file's list holds one entry per face. Without one, the values are handed out in
            // order, as for the binding without an index.
            out = given ? wrapped(*given, count, false) : running_indices(ints(face_count(coord_index), 0), count);
            return true;
        case binding::per_vertex:
            per_vertex_out = true;
            out = running_indices(coord_index, count);
            return true;
        default:  // per vertex, indexed
            per_vertex_out = true;
            // Without indices of its own, a vertex takes the value with the number of its point.
            out = wrapped(given ? *given : coord_index, count, true);
            return true;
        }
    }

    node_ptr face_set(const tree_node& n, const state& st) {
        node_ptr f = make("IndexedFaceSet");
        const ints* coord_index = n.get_if<ints>("coordIndex");
        // `ci` is a reference and needs something to refer to when the field is absent; the static
        // list lives on after this line.
        static const ints none;
        const ints& ci = coord_index ? *coord_index : none;
        spend(n, ci.size() / 8);
        f->set("coord", coordinate(st.coordinates));
        f->set("coordIndex", ci);
        // The last arguments are VRML97's defaults. The state starts with other values for `solid`
        // and `creaseAngle`, so those two are written even without a ShapeHints.
        set_changed(*f, "ccw", st.ccw, true);
        set_changed(*f, "solid", st.solid, true);
        set_changed(*f, "convex", st.convex, true);
        set_changed(*f, "creaseAngle", st.crease_angle, 0.0f);
        ints index;
        bool per_vertex_values = true;
        // Without a binding to parts, faces or vertices no Color node is set, and the Appearance's
        // material 0 colours the whole shape. A Color node would take the place of its diffuse
        // colour.
        if (node_ptr colors_node = diffuse_colors(st.material);
            colors_node && st.material_binding != binding::overall &&
            st.material_binding != binding::default_binding) {
            const std::size_t count = colors_node->get<colors>("color").size();
            bound_indices(st.material_binding, n, "materialIndex", ci, count, false, index, per_vertex_values);
            f->set("color", colors_node);
            f->set("colorIndex", std::move(index));
            f->set("colorPerVertex", per_vertex_values);
        }
        if (node_ptr normals = normal(st.normals)) {
            const std::size_t count = normals->get<vec3s>("vector").size();
            // The colour step may have moved `index` away; bound_indices assigns the whole list
            // again, so nothing of it is left. Unlike colours, normals without a stated binding go
            // by vertex.
            bound_indices(st.normal_binding, n, "normalIndex", ci, count, true, index, per_vertex_values);
            f->set("normal", normals);
            f->set("normalIndex", std::move(index));
            f->set("normalPerVertex", per_vertex_values);
        }
        // Texture coordinates without a texture have no effect and are left out. If the file wrote
        // no index list, the field stays unset and VRML97 uses `coordIndex` for it.
        if (st.texture && st.texture_coordinates) {
            f->set("texCoord", texture_coordinate(st.texture_coordinates));
            if (const ints* t = written_indices(n, "textureCoordIndex")) f->set("texCoordIndex", *t);
        }
        return shape_of(st, std::move(f));
    }

    node_ptr line_set(const tree_node& n, const state& st) {
        node_ptr l = make("IndexedLineSet");
        const ints* coord_index = n.get_if<ints>("coordIndex");
        // A copy, unlike in face_set, because a binding per part rewrites the list.
        ints ci = coord_index ? *coord_index : ints{};
        spend(n, ci.size() / 8);
        l->set("coord", coordinate(st.coordinates));
        node_ptr colors_node = diffuse_colors(st.material);
        binding b = st.material_binding;
        if (colors_node && b != binding::overall && b != binding::default_binding) {
            const std::size_t count = colors_node->get<colors>("color").size();
            // A part of a line set is one segment: each becomes a line of its own.
            if (b == binding::per_part || b == binding::per_part_indexed) {
                // The line [0, 1, 2, -1] becomes [0, 1, -1, 1, 2, -1]. Pairs that span a -1 are
                // passed over, so separate lines do not get joined.
                ints segments;
                for (std::size_t i = 0; i + 1 < ci.size(); ++i)
                    if (ci[i] >= 0 && ci[i + 1] >= 0) segments.insert(segments.end(), {ci[i], ci[i + 1], -1});
                ci = std::move(segments);
                // Now that each segment is a line of its own, per part is the same as per line,
                // which bound_indices handles as per face.
                b = b == binding::per_part ? binding::per_face : binding::per_face_indexed;
            }
            ints index;
            bool per_vertex_values = true;
            bound_indices(b, n, "materialIndex", ci, count, false, index, per_vertex_values);
            l->set("color", colors_node);
            l->set("colorIndex", std::move(index));
            l->set("colorPerVertex", per_vertex_values);
        }
        // Set last, since the segments may have replaced the list; the colour indices were counted
        // on this same version.
        l->set("coordIndex", std::move(ci));
        return shape_of(st, std::move(l), 0, true);
    }

    node_ptr point_set(const tree_node& n, const state& st) {
        node_ptr p = make("PointSet");
        node_ptr all = coordinate(st.coordinates);
        if (!all) return shape_of(st, std::move(p), 0, true);  // no Coordinate3 before it: nothing to draw
        const vec3s& points = all->get<vec3s>("point");
        // A negative start is taken as 0, and the default of -1 points means all that remain.
        const std::int32_t start = std::max(n.get<std::int32_t>("startIndex", 0), std::int32_t{0});
        const std::int32_t wanted = n.get<std::int32_t>("numPoints", -1);
        // `first` is held to the size before it is subtracted, as an unsigned difference would
        // wrap. Of 10 points, start 7 and number 5 give the last 3; start 12 gives none.
        const std::size_t first = std::min(static_cast<std::size_t>(start), points.size());
        const std::size_t count = wanted < 0 ? points.size() - first
                                             : std::min(static_cast<std::size_t>(wanted), points.size() - first);
        // When every point is wanted, the shared Coordinate is used as it stands; a part of the
        // list needs a copy.
        if (first == 0 && count == points.size()) {
            p->set("coord", all);
        } else {
            spend(n, count / 8);
            node_ptr some = make("Coordinate");
            some->set("point", vec3s(points.begin() + static_cast<std::ptrdiff_t>(first),
                                     points.begin() + static_cast<std::ptrdiff_t>(first + count)));
            p->set("coord", std::move(some));
        }
        if (node_ptr colors_node = diffuse_colors(st.material);
            colors_node && st.material_binding != binding::overall &&
            st.material_binding != binding::default_binding) {
            const colors& all_colors = colors_node->get<colors>("color");
            colors some;
            some.reserve(count);
            // A colour belongs to the point's number in the full list: with a start of 7 and three
            // colours, the first point drawn takes colour 1.
            for (std::size_t i = 0; i < count; ++i) some.push_back(all_colors[(first + i) % all_colors.size()]);
            node_ptr c = make("Color");
            c->set("color", std::move(some));
            p->set("color", std::move(c));
        }
        return shape_of(st, std::move(p), 0, true);
    }

    node_ptr text(const tree_node& n, const state& st) {
        node_ptr t = make("Text");
        if (const strings* s = n.get_if<strings>("string")) t->set("string", *s);
        // VRML 1.0 writes 0 for a line's natural width. If no width is above zero, `length` is
        // left out, which says the same in VRML97.
        if (const floats* w = n.get_if<floats>("width"))
            if (std::any_of(w->begin(), w->end(), [](float x) { return x > 0; })) t->set("length", *w);
        node_ptr style = make("FontStyle");
        const tree_node* f = st.font;
        // Written even without a FontStyle in force: VRML 1.0's default size is 10, VRML97's is 1.
        style->set("size", f ? f->get<float>("size", 10.0f) : 10.0f);
        const std::string family = f ? first_word(*f, "family", "SERIF") : "SERIF";
        style->set("family", strings{family == "SANS" || family == "TYPEWRITER" ? family : "SERIF"});
        // The style is a set of words in VRML 1.0 and a single word in VRML97, so both bits
        // together need the joined name.
        const strings* bits = f ? f->get_if<strings>("style") : nullptr;
        const bool bold = bits && has_word(*bits, "BOLD");
        const bool italic = bits && has_word(*bits, "ITALIC");
        style->set("style", std::string(bold && italic ? "BOLDITALIC" : bold ? "BOLD" : italic ? "ITALIC" : "PLAIN"));
        const std::string justification = first_word(n, "justification", "LEFT");
        style->set("justify", strings{justification == "CENTER" ? "MIDDLE" : justification == "RIGHT" ? "END" : "BEGIN"});
        style->set("spacing", n.get<float>("spacing", 1.0f));
        t->set("fontStyle", std::move(style));
        return shape_of(st, std::move(t));
    }

    // ---- lights, cameras, inlines -----------------------------------------

    node_ptr light(const tree_node& n) {
        // The three light types have the same names in both versions, so the source type is used
        // directly.
        node_ptr l = make(n.type);
        l->set("on", n.get<bool>("on", true));
        // VRML97 allows intensities from 0 to 1 only.
        l->set("intensity", std::clamp(n.get<float>("intensity", 1.0f), 0.0f, 1.0f));
        l->set("color", n.get<color>("color", color(1, 1, 1)));
        if (n.type != "PointLight") l->set("direction", n.get<vec3f>("direction", vec3f(0, 0, -1)));
        if (n.type != "DirectionalLight") {
            l->set("location", n.get<vec3f>("location", vec3f(0, 0, 1)));
            l->set("radius", unbounded_radius);
        }
        if (n.type == "SpotLight") {
            // The cut-off is held to a right angle at most, the limit in VRML97. With a cut-off of
            // 0.8 and a drop-off rate of 0.25 the beam is 0.6 wide; a rate of 0 makes it fill the
            // whole cone.
            const float cut_off = std::clamp(n.get<float>("cutOffAngle", 0.785398f), 0.0f, 1.570796f);
            const float drop_off = std::clamp(n.get<float>("dropOffRate", 0.0f), 0.0f, 1.0f);
            l->set("cutOffAngle", cut_off);
            // The beam's full-intensity cone shrinks as the light drops off.
            l->set("beamWidth", cut_off * (1.0f - drop_off));
        }
        return l;
    }

    node_ptr camera(const tree_node& n) {
        node_ptr v = make("Viewpoint");
        // Written always, because VRML97's own default position is (0, 0, 10).
        v->set("position", n.get<vec3f>("position", vec3f(0, 0, 1)));
        v->set("orientation", n.get<rotation>("orientation", rotation()));
        float fov = 0.785398f;
        if (n.type == "PerspectiveCamera") {
            fov = n.get<float>("heightAngle", 0.785398f);
        } else {
            // A parallel view of `height` shown as a perspective one of the
            // same size at the focal distance.
            const float height = n.get<float>("height", 2.0f);
            // The floor keeps a focal distance of zero from dividing by zero. A height of 2 at
            // distance 5 gives 2 * atan(0.2), about 0.39 radians.
            const float distance = std::max(n.get<float>("focalDistance", 5.0f), 1e-3f);
            fov = 2.0f * std::atan(height / (2.0f * distance));
        }
        // Written as a negated range test so that NaN fails it too and gets the default angle.
        if (!(fov > 0.01f && fov < 3.1f)) fov = 0.785398f;
        v->set("fieldOfView", fov);
        // The DEF name becomes the description, which is what browsers list viewpoints by; it is
        // empty for a camera without one.
        v->set("description", std::string(n.def));
        return v;
    }

    node_ptr inline_world(const tree_node& n) {
        node_ptr i = make("Inline");
        const std::string url = n.get<std::string>("name", "");
        // With no name there is nothing to load: the Inline stays empty and the hook is not
        // called.
        if (url.empty()) return i;
        i->set("url", strings{hooks_.url(url)});
        const vec3f size = n.get<vec3f>("bboxSize", vec3f());
        // A box with no positive side means that none was given, and VRML97's default for an
        // unknown size is kept.
        if (size.x > 0 || size.y > 0 || size.z > 0) {
            i->set("bboxSize", size);
            i->set("bboxCenter", n.get<vec3f>("bboxCenter", vec3f()));
        }
        // Called once the address and the box are in place, so the hook gets the node with its
        // fields filled in.
        hooks_.load_inline(*i, n);
        return i;
    }
};

}  // namespace

// The translator and its tables of made nodes last for this one call, so nothing is shared between
// two calls. What was spent and the names found stay with the caller in `budget` and `named`.
std::vector<node_ptr> translate(const std::vector<tree_ptr>& roots, const translation_hooks& hooks,
                                std::size_t& budget, std::map<std::string, node_ptr>& named) {
    translator t(hooks, budget, named);
    return t.run(roots);
}

}  // namespace zendra::vrml1
