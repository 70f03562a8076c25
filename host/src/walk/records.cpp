// Making and refreshing the records the walk keeps on nodes: the only
// place where fields are read by name.
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "field_access.h"
#include "messages/message_text.h"
#include "walk/geometry_bounds.h"
#include "walk/text_data.h"
#include "walk/transform_math.h"
#include "walk/walker.h"
#include "zendra/image_io.h"
#include "zendra/vrml_reader.h"

namespace zendra::walk {

namespace {

// Keeps on scene nodes the values the walk derives from their fields, and links those records so
// that a change reaches whatever was built from it. A node's cache holds a chain of records
// belonging to different walks, told apart by generation number. record() finds or makes this
// walk's record, derive() fills it from the fields and calls reads() for the parts it used, and
// touched() follows the same links backwards from a changed node. The counters and the table of
// live walks are shared by the whole process and unlocked, so all of this has to stay on one
// thread.
std::unique_ptr<node_data> make_record(node_kind kind) {
    switch (kind) {
    case node_kind::group:
    case node_kind::anchor:
    case node_kind::billboard:
    case node_kind::transform:
    case node_kind::switch_node:
    case node_kind::lod:
    case node_kind::inline_node: return std::make_unique<group_data>();
    case node_kind::shape: return std::make_unique<shape_data>();
    case node_kind::appearance: return std::make_unique<appearance_data>();
    case node_kind::material: return std::make_unique<material_data>();
    case node_kind::image_texture:
    case node_kind::pixel_texture: return std::make_unique<texture_data>();
    case node_kind::texture_transform: return std::make_unique<texture_transform_data>();
    case node_kind::directional_light:
    case node_kind::point_light:
    case node_kind::spot_light: return std::make_unique<light_data>();
    case node_kind::touch_sensor:
    case node_kind::proximity_sensor:
    case node_kind::visibility_sensor: return std::make_unique<sensor_data>();
    case node_kind::background: return std::make_unique<background_data>();
    case node_kind::fog: return std::make_unique<fog_data>();
    case node_kind::text: return std::make_unique<text_data>();
    default: break;
    }
    // Text has to be caught in the switch above: it is handled as geometry too, but later code
    // casts its record to text_data, which a plain geometry_data would not be.
    if (is_geometry(kind)) return std::make_unique<geometry_data>();
    // A node with nothing to derive still gets a record, because a geometry links to the records
    // of its parts, and a change to a part can mark the geometry only through such a link.
    return std::make_unique<node_data>();
}

// The node of an SFNode field when it is of one of the wanted kinds.
template <class KindOf>
node* part(KindOf& kind_of_node, const node& n, std::string_view field,
           std::initializer_list<node_kind> wanted) {
    node* p = child_node(n, field);
    if (!p) return nullptr;
    // The callers pass a lambda that goes through record(), so asking for the kind also makes the
    // part's record when it has none yet.
    const node_kind k = kind_of_node(*p);
    for (node_kind ok : wanted)
        if (k == ok) return p;
    // A part of the wrong kind looks the same as a missing one to the caller. Where the difference
    // matters, as for an unsupported texture, derive() reads the field again.
    return nullptr;
}

// The SFNode field of each slot of geometry_data::parts.
constexpr const char* part_fields[part_slots] = {"coord", "color", "normal", "texCoord",
                                                 "fontStyle"};

// Requires enough pixel bytes for the stated size, so that later loops can index texels without
// checking. A 64 x 64 image of 3 components needs at least 12288 bytes; extra bytes are accepted.
bool usable(const image& img) {
    return !img.empty() && img.components >= 1 && img.components <= 4 &&
           img.pixels.size() >= img.width * img.height * img.components;
}

}  // namespace

namespace {
// Generations are counted for the whole process, so that a record names
// the one walk and scene it was made for even when a later walk stands
// where an old one stood. One thread renders, so nothing is locked.
std::uint64_t last_generation = 0;
// Never destroyed: walks held in static objects of a program end after
// the static objects of this library may have been torn down.
std::unordered_map<std::uint64_t, walker*>& live_generations() {
    // Built on first use, so a walk constructed during static initialisation finds the table
    // ready.
    static auto* live = new std::unordered_map<std::uint64_t, walker*>;
    return *live;
}

// Each marking pass has its own number, so a record reached twice (a node
// used in several places) is marked once.
std::uint64_t last_marking = 0;

// Takes out a single entry, the one nearest the end, and fills the gap with the last entry, so the
// order of links is not kept. A part read twice by the same record is listed twice on both sides,
// and removing one entry per call keeps the two lists matched.
void erase_one(std::vector<node_data*>& links, node_data* d) {
    for (std::size_t i = links.size(); i-- > 0;)
        if (links[i] == d) {
            links[i] = links.back();
            links.pop_back();
            return;
        }
}

// The fields of a grouping node that change what lies below it.
bool changes_children(const node& n, int field) {
    // A field number outside the type's list says nothing about what changed, so the answer is the
    // cautious one and the scene index gets rebuilt.
    if (field < 0 || std::size_t(field) >= n.type().fields.size()) return true;
    const std::string& name = n.type().fields[std::size_t(field)].name;
    return name == "children" || name == "choice" || name == "whichChoice" || name == "level" ||
           name == "addChildren" || name == "removeChildren";
}
}  // namespace

node_data::~node_data() {
    // Both sides of every link go together, whichever record goes first.
    forget_reads();
    for (node_data* r : readers) erase_one(r->reads_from, this);
}

// Enters the link on both sides, which forget_reads() and the destructor rely on to undo it. A
// repeated call adds a second link, so a record being derived again has to call forget_reads()
// first or its old links pile up.
void node_data::reads(node_data& part) {
    // A link to itself would add nothing, since touched() marks the record it starts from anyway.
    if (&part == this) return;
    part.readers.push_back(this);
    reads_from.push_back(&part);
}

// Drops just the links to the parts this record was made from. Its readers stay, so whatever
// depends on it still hears of changes after it is derived again.
void node_data::forget_reads() {
    for (node_data* part : reads_from) erase_one(part->readers, this);
    reads_from.clear();
}

// Marks this record and, through readers, all that was derived from it directly or indirectly: a
// changed Material marks its Appearance, then the Shapes using that, then the groups above them. A
// list of pending records stands in for recursion, so a deep scene does not use up the call stack.
void node_data::touched(const node& owner, int field) {
    const std::uint64_t marking = ++last_marking;
    // Kept between calls to reuse its memory. The loop leaves it empty, so the call for
    // next_record at the end can share it.
    static std::vector<node_data*> todo;
    todo.push_back(this);
    while (!todo.empty()) {
        node_data* d = todo.back();
        todo.pop_back();
        // This also ends the loop when links form a ring.
        if (d->marked_in == marking) continue;
        d->marked_in = marking;
        d->changed = true;
        d->bounds_stale = true;
        d->placed_stale = true;
        for (node_data* r : d->readers) todo.push_back(r);
    }
    // The scene index holds places, not fields: only a change of what a
    // group holds, or a move above something indexed, makes it stale.
    if (is_grouping(kind) &&
        (changes_children(owner, field) || static_cast<group_data&>(*this).holds_indexed)) {
        // The walk is looked up by number because a record stays on its node after its walk has
        // ended or moved to a new generation. No entry means there is nobody left to tell.
        const auto w = live_generations().find(generation);
        if (w != live_generations().end()) w->second->index_changed();
    }
    // Other walks keep their own records of this node further along the chain, and they must hear
    // of the change too.
    if (next_record) next_record->touched(owner, field);
}

walker::walker() { renew_generation(); }
// The records stay behind on the nodes. Once their generation is gone from the table, the next
// walk to adopt such a node drops them.
walker::~walker() { live_generations().erase(generation_); }

// Disowns all records of this walk at once, without visiting the nodes: their number no longer
// matches, so record() makes new ones. Numbers start at 1 and are not reused.
void walker::renew_generation() {
    live_generations().erase(generation_);
    generation_ = ++last_generation;
    live_generations()[generation_] = this;
    index_stale_ = true;
}

// Looks at the front of the chain alone, which is enough while one walk uses the node; otherwise
// adopt() brings this walk's record forward. A new record has just its generation and kind set, so
// other values must wait for derive().
node_data& walker::record(node& n) {
    auto* head = static_cast<node_data*>(n.cache());
    if (head && head->generation == generation_) return *head;
    return adopt(n);
}

node_data& walker::adopt(node& n) {
    // Take the chain apart: keep this walk's record (or make one) at the
    // front, the records of other live walks behind it, and drop those of
    // walks or scenes that are gone (nothing live points to them).
    std::unique_ptr<node_data> link(static_cast<node_data*>(n.take_cache().release()));
    std::unique_ptr<node_data> mine;
    std::vector<std::unique_ptr<node_data>> others;
    while (link) {
        // The rest of the chain is detached before link is moved or dropped, since destroying a
        // record would destroy everything it still owns behind it.
        std::unique_ptr<node_data> next = std::move(link->next_record);
        if (link->generation == generation_) mine = std::move(link);
        else if (live_generations().count(link->generation)) others.push_back(std::move(link));
        // A record neither branch took is destroyed by this assignment, and its destructor removes
        // it from the lists of the records it was linked to. For walk 2, a chain of ended walk 1,
        // live walk 3 and walk 2 becomes 2, 3.
        link = std::move(next);
    }
    if (!mine) {
        const node_kind kind = kind_of(n.type());
        mine = make_record(kind);
        // Both values must be in place before the record is handed out: record() compares the
        // generation, and derive() picks its cast by the kind.
        mine->generation = generation_;
        mine->kind = kind;
    }
    // Taken before the owner is moved into the node. The move leaves the record itself where it
    // is, so this pointer and references given out earlier stay good.
    node_data* result = mine.get();
    node_data* tail = result;
    for (auto& other : others) {
        tail->next_record = std::move(other);
        tail = tail->next_record.get();
    }
    n.cache(std::move(mine));
    return *result;
}

// Searches the whole chain, because this walk's record may be behind another's, and neither makes
// nor reorders records. Null means this walk has no record on the node.
const node_data* walker::find_record(const node& n) const {
    for (auto* d = static_cast<const node_data*>(n.cache()); d; d = d->next_record.get())
        if (d->generation == generation_) return d;
    return nullptr;
}

// The key is remembered even when no diagnostics callback is set, so a message raised without one
// is not repeated once there is one.
void walker::report_once(const std::string& key, const std::string& message) {
    if (!reported_.insert(key).second) return;
    if (diagnostics_) diagnostics_(message);
}

std::vector<node*> walker::children_of(const node& n, node_kind kind) const {
    std::vector<node*> out;
    auto add = [&out](const node_ptr& c) {
        if (c) out.push_back(c.get());
    };
    switch (kind) {
    case node_kind::switch_node: {
        const auto& choice = n.get<std::vector<node_ptr>>("choice");
        // A missing whichChoice counts as -1, which selects nothing, and so does an index past the
        // end: with three choices, 2 gives the last and 3 gives none.
        const std::int32_t which = field_or(n, "whichChoice", std::int32_t(-1));
        if (which >= 0 && std::size_t(which) < choice.size()) add(choice[std::size_t(which)]);
        break;
    }
    case node_kind::lod: {
        const auto& level = n.get<std::vector<node_ptr>>("level");
        // Takes the first level, the most detailed by VRML97 order, without regard to distance.
        // lay_out_children() does not come here for an LOD; it reads all the levels itself.
        if (!level.empty()) add(level.front());
        break;
    }
    default:
        for (const node_ptr& c : n.get<std::vector<node_ptr>>("children")) add(c);
        break;
    }
    return out;
}

void walker::derive_group(node& n, group_data& g) {
    g.has_matrix = g.kind == node_kind::transform;
    if (g.has_matrix)
        g.matrix = transform_matrix(field_or(n, "translation", vec3f()),
                                    field_or(n, "rotation", rotation()),
                                    field_or(n, "scale", vec3f(1.0f, 1.0f, 1.0f)),
                                    field_or(n, "scaleOrientation", rotation()),
                                    field_or(n, "center", vec3f()));
    // Collision has no kind of its own, so it is told by its type name. Other groups get collide
    // set to true and no proxy.
    g.collision = n.type().name == "Collision";
    g.collide = !g.collision || field_or(n, "collide", true);
    g.proxy = g.collision ? field_or(n, "proxy", node_ptr()).get() : nullptr;
    g.lights.clear();
    g.sensors.clear();
    // The old children are put aside to be compared with the new ones below, which decides whether
    // the compiled runs can be kept.
    const std::vector<child_ref> before = std::move(g.drawn);
    g.drawn.clear();
    g.levels.clear();
    // Must come before the proxy and children are linked again, or children the group no longer
    // holds would go on marking it as changed.
    g.forget_reads();
    g.bounds_stale = g.placed_stale = true;
    if (g.proxy) g.reads(record(*g.proxy));
    lay_out_children(n, g);
    // A move or another field keeps the children, and so their runs; other
    // children are laid out in runs again.
    bool same = before.size() == g.drawn.size();
    // Compares nodes by address and in order, so the same children in another order also count as
    // different.
    for (std::size_t i = 0; same && i < before.size(); ++i) same = before[i].n == g.drawn[i].n;
    if (same) return;
    // There is no viewer here to remove display lists with, so those of the old runs are queued
    // before the layout that names them is cleared.
    if (current_layout(g.layout))
        for (const child_run& r : g.layout.runs)
            if (r.list) stale_lists_.push_back(r.list);
    g.layout = child_layout();
}

void walker::lay_out_children(node& n, group_data& g) {
    if (g.kind == node_kind::billboard) g.axis = field_or(n, "axisOfRotation", vec3f(0, 1, 0));
    if (g.kind == node_kind::lod) {
        // Every level, so that each frame can choose by distance; the
        // bounds cover them all, so culling holds whichever shows.
        g.center = field_or(n, "center", vec3f());
        g.range = n.get<std::vector<float>>("range");
        for (const node_ptr& c : n.get<std::vector<node_ptr>>("level")) {
            if (!c) continue;
            node_data& cd = record(*c);
            g.reads(cd);
            // A level that draws nothing is still entered, so that it can be the one chosen; drawn
            // takes just the groups and shapes.
            g.levels.push_back({c.get(), &cd});
            if (is_grouping(cd.kind) || cd.kind == node_kind::shape) g.drawn.push_back({c.get(), &cd});
            else if (cd.kind == node_kind::unrendered) note_if_unrendered(*c);
        }
        return;
    }
    for (node* c : children_of(n, g.kind)) {
        node_data& cd = record(*c);
        // Linked whatever its kind, so that a change to a child that is not drawn, such as a
        // light, still marks the group.
        g.reads(cd);
        const node_kind k = cd.kind;
        // A DirectionalLight lights just its own group, so it is kept there. Point and spot lights
        // and proximity sensors match no branch here: they are linked, but not listed on the
        // group.
        if (k == node_kind::directional_light) g.lights.push_back(c);
        else if (k == node_kind::touch_sensor || k == node_kind::visibility_sensor)
            g.sensors.push_back(c);
        else if (is_grouping(k) || k == node_kind::shape) g.drawn.push_back({c, &cd});
        else if (k == node_kind::unrendered) note_if_unrendered(*c);
    }
}

void walker::note_if_unrendered(node& n) {
    // Callers may pass a node that is merely in the wrong field, such as a Material given as
    // geometry; that is ignored without a message. The key holds the type name, so a thousand
    // nodes of one unsupported type give one message.
    if (record(n).kind != node_kind::unrendered) return;
    report_once("type:" + n.type().name, messages::about_node(n, "node type " + n.type().name + " is not supported"));
}

// Tries the addresses in order and returns the first image that loads and passes usable().
// Failures are reported along the way, and the result is an empty image when none will do.
image walker::load_image(const node& n, const std::vector<std::string>& urls) {
    for (const std::string& url : urls) {
        const std::string path = resolve_url(base_url_, url);
        if (path.empty()) {
            // An empty string in the list is passed over silently; other addresses that resolve to
            // no local path are reported.
            if (!url.empty())
                report_once("url:" + url, messages::about_node(n, "not fetched (local files only): " + url));
            continue;
        }
        image img;
        std::string error;
        if (load_image_file(path, img, &error) && usable(img)) return img;
        report_once("url:" + url, messages::about_node(n, "cannot load image " + path +
                                                          (error.empty() ? "" : ": " + error)));
    }
    return image();
}

namespace {

// An alpha channel that is opaque throughout is dropped, so that only
// images that show something through them are drawn as transparent
// (sorted, blended, without depth writes).
image without_opaque_alpha(image img) {
    const std::size_t components = img.components;
    // Two components are grey with alpha and four are RGB with alpha, so the alpha is the last
    // byte of a texel. One and three have none to drop.
    if (components != 2 && components != 4) return img;
    const std::size_t texels = img.width * img.height;
    if (img.pixels.size() < texels * components) return img;
    for (std::size_t i = 0; i < texels; ++i)
        if (img.pixels[i * components + components - 1] != 255) return img;
    // Copies all but the last byte of each texel: 10 20 30 255 40 50 60 255 becomes 10 20 30 40 50
    // 60, and the component count goes from 4 to 3.
    std::vector<unsigned char> kept;
    kept.reserve(texels * (components - 1));
    for (std::size_t i = 0; i < texels; ++i)
        kept.insert(kept.end(), img.pixels.begin() + std::ptrdiff_t(i * components),
                    img.pixels.begin() + std::ptrdiff_t(i * components + components - 1));
    return image(img.width, img.height, components - 1, std::move(kept));
}

}  // namespace

void walker::derive_texture(node& n, texture_data& t) {
    // The old texture object no longer shows this node's image.
    if (t.name) stale_textures_.push_back(t.name);
    // With the name at zero, emit_appearance() makes a new texture object the next time it draws
    // this one outside a pick, after removing the queued old ones.
    t.name = 0;
    t.repeat_s = field_or(n, "repeatS", true);
    t.repeat_t = field_or(n, "repeatT", true);
    if (t.kind == node_kind::pixel_texture) {
        const image& img = n.get<image>("image");
        t.pixels = usable(img) ? without_opaque_alpha(img) : image();
    } else {
        t.pixels = without_opaque_alpha(load_image(n, n.get<std::vector<std::string>>("url")));
    }
}

void walker::derive_background(node& n, background_data& b) {
    b.ground_angle = n.get<std::vector<float>>("groundAngle");
    b.ground_color = n.get<std::vector<color>>("groundColor");
    b.sky_angle = n.get<std::vector<float>>("skyAngle");
    // A missing field gives a single default colour, while a field that is present but empty stays
    // empty.
    b.sky_color = field_or(n, "skyColor", std::vector<color>{color()});
    // This order fixes what each index of panorama means, from 0 for the front to 5 for the
    // bottom. Unlike textures, these images keep an opaque alpha channel.
    static const char* const panorama_fields[6] = {"frontUrl", "backUrl",  "leftUrl",
                                                   "rightUrl", "topUrl",   "bottomUrl"};
    for (int i = 0; i < 6; ++i)
        b.panorama[i] = load_image(n, n.get<std::vector<std::string>>(panorama_fields[i]));
}

// The casts hold because make_record() chose the record type from the same kind, so a kind added
// or moved in one switch must be changed in the other as well.
void walker::derive(node& n, node_data& d) {
    switch (d.kind) {
    case node_kind::group:
    case node_kind::anchor:
    case node_kind::billboard:
    case node_kind::transform:
    case node_kind::switch_node:
    case node_kind::lod:
    case node_kind::inline_node: derive_group(n, static_cast<group_data&>(d)); return;
    case node_kind::shape: {
        auto& s = static_cast<shape_data&>(d);
        auto kind = [this](node& p) { return record(p).kind; };
        // Makes emit_shape() gather the shape again, since the pointers it collected may belong to
        // parts that are no longer used.
        s.gathered_at = 0;
        s.forget_reads();
        s.appearance = part(kind, n, "appearance", {node_kind::appearance});
        // Read without a kind filter, so that an unsupported geometry can be reported before it is
        // set to null; the Shape then draws nothing.
        s.geometry = child_node(n, "geometry");
        if (s.geometry && !is_geometry(record(*s.geometry).kind)) {
            note_if_unrendered(*s.geometry);
            s.geometry = nullptr;
        }
        if (s.appearance) s.reads(record(*s.appearance));
        if (s.geometry) s.reads(record(*s.geometry));
        return;
    }
    case node_kind::appearance: {
        auto& a = static_cast<appearance_data&>(d);
        auto kind = [this](node& p) { return record(p).kind; };
        a.material = part(kind, n, "material", {node_kind::material});
        a.texture = part(kind, n, "texture", {node_kind::image_texture, node_kind::pixel_texture});
        a.texture_transform = part(kind, n, "textureTransform", {node_kind::texture_transform});
        if (!a.texture)
            if (node* t = child_node(n, "texture")) note_if_unrendered(*t);  // MovieTexture
        a.forget_reads();
        for (node* p : {a.material, a.texture, a.texture_transform})
            if (p) a.reads(record(*p));
        return;
    }
    case node_kind::material: {
        auto& m = static_cast<material_data&>(d).values;
        // Values come from a default record, not from what m held before, so deriving again leaves
        // nothing over from the last time.
        const material_values defaults;
        m.ambient_intensity = field_or(n, "ambientIntensity", defaults.ambient_intensity);
        m.diffuse = field_or(n, "diffuseColor", defaults.diffuse);
        m.emissive = field_or(n, "emissiveColor", defaults.emissive);
        m.shininess = field_or(n, "shininess", defaults.shininess);
        m.specular = field_or(n, "specularColor", defaults.specular);
        m.transparency = field_or(n, "transparency", defaults.transparency);
        return;
    }
    case node_kind::image_texture:
    case node_kind::pixel_texture: derive_texture(n, static_cast<texture_data&>(d)); return;
    case node_kind::texture_transform: {
        auto& t = static_cast<texture_transform_data&>(d);
        const texture_transform_data defaults;
        t.center = field_or(n, "center", defaults.center);
        t.rotation = field_or(n, "rotation", defaults.rotation);
        t.scale = field_or(n, "scale", defaults.scale);
        t.translation = field_or(n, "translation", defaults.translation);
        return;
    }
    case node_kind::directional_light:
    case node_kind::point_light:
    case node_kind::spot_light: {
        auto& l = static_cast<light_data&>(d);
        // The three light kinds share one record and one list of fields. Those a type lacks take
        // the defaults, such as the location of a DirectionalLight or the cut-off angle of a
        // PointLight.
        const light_data defaults;
        l.on = field_or(n, "on", defaults.on);
        l.ambient_intensity = field_or(n, "ambientIntensity", defaults.ambient_intensity);
        l.intensity = field_or(n, "intensity", defaults.intensity);
        l.rgb = field_or(n, "color", defaults.rgb);
        l.direction = field_or(n, "direction", defaults.direction);
        l.location = field_or(n, "location", defaults.location);
        l.attenuation = field_or(n, "attenuation", defaults.attenuation);
        l.radius = field_or(n, "radius", defaults.radius);
        l.beam_width = field_or(n, "beamWidth", defaults.beam_width);
        l.cut_off_angle = field_or(n, "cutOffAngle", defaults.cut_off_angle);
        return;
    }
    case node_kind::touch_sensor:
    case node_kind::proximity_sensor:
    case node_kind::visibility_sensor: {
        auto& s = static_cast<sensor_data&>(d);
        s.enabled = field_or(n, "enabled", true);
        // A TouchSensor has no center or size, so both become zero vectors for it.
        s.center = field_or(n, "center", vec3f());
        s.size = field_or(n, "size", vec3f());
        return;
    }
    case node_kind::background: derive_background(n, static_cast<background_data&>(d)); return;
    case node_kind::fog: {
        auto& f = static_cast<fog_data&>(d);
        const fog_data defaults;
        f.rgb = field_or(n, "color", defaults.rgb);
        f.visibility_range = field_or(n, "visibilityRange", defaults.visibility_range);
        f.fog_type = field_or(n, "fogType", defaults.fog_type);
        return;
    }
    default: break;
    }
    if (is_geometry(d.kind)) {
        auto& g = static_cast<geometry_data&>(d);
        // The old links go before the parts are read again; linking the new ones lets a change to
        // a Coordinate node reach the geometry, its Shape and the groups above.
        g.forget_reads();
        for (int i = 0; i < part_slots; ++i) {
            g.parts[i] = child_node(n, part_fields[i]);
            if (g.parts[i]) g.reads(record(*g.parts[i]));
        }
        g.info_stamp = 0;  // the parts may be other nodes now
    }
}

}  // namespace zendra::walk
