// A VRML 1.0 file as read: its nodes with their field values, before the
// properties they set along a Separator are gathered into the VRML97
// nodes that draw the same thing (vrml1_translation.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zendra/node.h"

namespace zendra::vrml1 {

// The field types of VRML 1.0. Values are kept in the VRML97 types that
// hold them: SFLong as SFInt32, SFMatrix as 16 floats, SFEnum and
// SFBitMask as the words written.
enum class field_kind : unsigned char {
    sfbitmask, sfbool, sfcolor, sfenum, sffloat, sfimage, sflong, sfmatrix, sfrotation, sfstring,
    sfvec2f, sfvec3f, mfcolor, mffloat, mflong, mfstring, mfvec2f, mfvec3f,
};

// Names are views into the file's text, which outlives the tree.
struct field {
    std::string_view name;
    field_data value;
};

struct tree_node;
// USE shares the node it names: each use is drawn in the state where it
// stands, as a Separator's properties are taken along its children.
using tree_ptr = std::shared_ptr<const tree_node>;

struct tree_node {
    std::string_view type;
    std::string_view def;  // the DEF name, empty for none
    int line = 0;        // where the node's type name stands
    int column = 0;
    bool known = true;   // false for a type outside VRML 1.0 (declared by its `fields`)
    std::vector<field> fields;
    std::vector<tree_ptr> children;

    // The value written for `name`, null when the file left it out.
    const field_data* find(std::string_view name) const {
        for (const field& f : fields)
            if (f.name == name) return &f.value;
        return nullptr;
    }
    // The value as T, or `fallback` when absent or of another type.
    template <class T>
    T get(std::string_view name, T fallback) const {
        const field_data* d = find(name);
        const T* v = d ? std::get_if<T>(d) : nullptr;
        return v ? *v : fallback;
    }
    template <class T>
    const T* get_if(std::string_view name) const {
        const field_data* d = find(name);
        return d ? std::get_if<T>(d) : nullptr;
    }
};

}  // namespace zendra::vrml1
