// What X3D calls by other names, or adds, in the VRML97 node set: the
// tables both X3D encodings read through, so that an X3D world becomes
// the same scene as its VRML97 twin.
#pragma once

#include <string_view>

#include "zendra/node.h"

namespace zendra::x3d {

// The VRML97 name of field `field` of node type `type`: "choice" for a
// Switch's "children", "collide" for a Collision's "enabled"; `field`
// itself when X3D did not rename it.
std::string_view vrml_field_name(std::string_view type, std::string_view field);

// Fields X3D added to VRML97 nodes that change nothing this browser
// draws or does (metadata, solid on primitives, sensor descriptions):
// skipped without a message.
bool ignored_field(std::string_view type, std::string_view field);

// The field of its parent that a node goes into when its element names
// no containerField: "geometry" for Box, "material" for Material,
// "children" for most.
std::string_view default_container_field(std::string_view type);

// Node types of X3D that this reader skips on purpose, silently
// (Metadata*: data about data, never drawn).
bool silent_node_type(std::string_view type);

// Sets the fields whose default X3D changed (NavigationInfo's type is
// "EXAMINE" "ANY"), before the file's own values are applied.
void apply_x3d_defaults(node& n);

// X3D field types beyond VRML97's that map onto one of ours (SFDouble
// holds what SFTime holds); false for the others.
bool extra_field_type(std::string_view name, field_type& out);

// The access keywords of X3D interfaces (inputOnly, outputOnly,
// initializeOnly, inputOutput); false for any other word.
bool access_from_keyword(std::string_view word, field_access& out);

}  // namespace zendra::x3d
