// Scene nodes. A node is an instance of a node type (a VRML97 node such as
// Transform or IndexedFaceSet), holding one value per declared field. The
// node types and their fields are constant data (node_types.h); the file
// reader and the C++ scene builders both fill nodes through `set`.
#pragma once

#include "zendra/cxx_standard.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zendra/basetypes.h"
#include "zendra/event.h"

namespace zendra {

class node;
using node_ptr = std::shared_ptr<node>;

// The VRML97 field types; the order matches the alternatives of field_data.
enum class field_type : int {
    sfbool, sfcolor, sffloat, sfimage, sfint32, sfnode, sfrotation, sfstring, sftime,
    sfvec2f, sfvec3f,
    mfcolor, mffloat, mfint32, mfnode, mfrotation, mfstring, mftime, mfvec2f, mfvec3f,
};

using field_data = std::variant<
    bool, color, float, image, std::int32_t, node_ptr, rotation, std::string, double,
    vec2f, vec3f,
    std::vector<color>, std::vector<float>, std::vector<std::int32_t>,
    std::vector<node_ptr>, std::vector<rotation>, std::vector<std::string>,
    std::vector<double>, std::vector<vec2f>, std::vector<vec3f>>;

inline field_type type_of(const field_data& d) { return static_cast<field_type>(d.index()); }

enum class field_access { field, exposed_field, event_in, event_out };

struct field_decl {
    std::string name;
    field_type type;
    field_access access;
    field_data default_value;  // unused for event_in / event_out
};

struct node_type {
    std::string name;
    std::vector<field_decl> fields;
    // False for valid VRML97 nodes that nothing in the host draws or runs
    // (Sound, AudioClip and the like), which the walk reports as not
    // supported.
    bool rendered = true;
    // Where a type that a file declares for one node (a Script's own
    // interface) stands in that file; empty for the built-in types.
    std::string file = {};
    int line = 0;
    int column = 0;

    // Index into `fields`, or -1.
    int field_index(std::string_view field) const;
};

// Data that a scene walker derives from a node and keeps between frames
// (matrices, bounding spheres, display-list names). The node owns it but
// never looks inside.
class node;

class node_cache {
public:
    virtual ~node_cache();
    // Called after every change of the node that owns it: `field` is the
    // index of the field set, or -1 when the node does not say which.
    virtual void touched(const node& owner, int field);
};

// Where a node was read: the file (shared by every node of it), line and
// column of its type name. Empty for nodes made in code.
struct source_place {
    std::shared_ptr<const std::string> file;
    int line = 0;
    int column = 0;

    bool known() const { return file && line > 0; }
    // "file:line:column" (or just the file, or nothing).
    std::string to_string() const;
};

class node {
public:
    explicit node(std::shared_ptr<const node_type> type);
    virtual ~node();

    node(const node&) = delete;
    node& operator=(const node&) = delete;

    const node_type& type() const { return *type_; }
    const std::shared_ptr<const node_type>& type_ptr() const { return type_; }

    // The DEF name; empty when the node has none.
    const std::string& name() const { return name_; }
    void name(std::string n) { name_ = std::move(n); }

    // Where the reader found the node, for messages about it later.
    const source_place& place() const { return place_; }
    void place(source_place p) { place_ = std::move(p); }
    // "file:line:column: Type 'Name'" (parts that are unknown left out):
    // how a message names the node.
    std::string describe() const;
    // The PROTO instance this node stands for in the scene graph (it is the
    // first node of that instance's body); null for other nodes. Routes,
    // scripts and messages address the instance through it; whoever keeps
    // the world keeps the instance alive.
    node_ptr proto_instance() const { return instance_.lock(); }
    void proto_instance(const node_ptr& i) { instance_ = i; }

    // The value of a field (its default until set); null when the node type
    // has no such field.
    const field_data* find(std::string_view field) const;
    const field_data& value(int index) const { return values_[index]; }

    // The value as T. When the field is missing or holds another type the
    // result is a default-constructed T, so callers never crash on bad data.
    template <class T>
    const T& get(std::string_view field) const {
        static const T fallback{};
        const field_data* d = find(field);
        if (!d) return fallback;
        const T* v = std::get_if<T>(d);
        return v ? *v : fallback;
    }

    // Stores a value; false (and nothing changed) when the field does not
    // exist or the value has another type. Every successful set advances
    // the node's revision.
    bool set(std::string_view field, field_data value);
    // By reference, so that a value handed to several nodes (an event's
    // fan-out) is copied once into each and not once more on the way.
    bool set(int index, const field_data& value);
    bool set(int index, field_data&& value);
    // Keeps the last value an eventOut sent, for readers after the event.
    // Not a change of the node: nothing it draws depends on its eventOuts,
    // so the revision stays.
    bool store_output(int index, const field_data& value);
    bool store_output(int index, field_data&& value);
    // Where field `index` is kept (null for none), for a caller that writes
    // it often, such as the event model: the address holds while the node
    // lives. A change written there must be followed by touch(); the last
    // value of an eventOut need not be.
    field_data* storage(int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= values_.size()) return nullptr;
        return &values_[static_cast<std::size_t>(index)];
    }

    // Whether the file wrote field `index` (or `field`) on this node, as
    // against leaving it at its default: the reader marks what it read, so
    // that a written value equal to the default (NavigationInfo's
    // ["WALK", "ANY"], speed 1) still counts as the file's choice. Events
    // and later sets mark nothing.
    bool written(std::string_view field) const;
    bool written(int index) const;
    void mark_written(int index);

    // Advances with every change, taken from one counter for all nodes, so
    // a larger revision always means a later change.
    std::uint64_t revision() const { return revision_; }
    void touch() { changed(-1); }
    // The newest revision of any node: a cheap test for "anything changed".
    static std::uint64_t latest_revision();

    // The walker's derived data; null until a walker stores some. Setting
    // it does not count as a change of the node.
    node_cache* cache() const { return cache_.get(); }
    void cache(std::unique_ptr<node_cache> c) const { cache_ = std::move(c); }
    std::unique_ptr<node_cache> take_cache() const { return std::move(cache_); }

    // The event input `id` of this node. Unknown inputs give a listener of
    // no particular value type, which takes no event.
    virtual zendra::event_listener& event_listener(const std::string& id);

private:
    void changed(int field);
    // What every frame reads (revision, cache, name) comes first, to share
    // a cache line.
    std::uint64_t revision_ = 0;
    mutable std::unique_ptr<node_cache> cache_;
    std::string name_;
    std::shared_ptr<const node_type> type_;
    std::vector<field_data> values_;
    std::weak_ptr<node> instance_;
    zendra::event_listener null_listener_{*this};
    source_place place_;
    // written(): a bit for each of the first 64 fields, and a list for the
    // fields past them, which only a large Script or PROTO has.
    static constexpr int written_bits = 64;
    std::uint64_t written_ = 0;
    std::vector<bool> written_beyond_;
};

}  // namespace zendra
