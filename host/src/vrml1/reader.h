// VRML 1.0 files ("#VRML V1.0 ascii"): Inventor-style scene graphs whose
// properties accumulate along a Separator's children. The text is read
// into a tree of VRML 1.0 nodes, which the node layer then turns into the
// VRML97 nodes that draw the same picture, so that everything after the
// reader (culling, picking, crease normals, transparency) is shared.
#pragma once

#include <string>
#include <string_view>

#include "vrml/session.h"

namespace zendra::vrml1 {

// The header line; the rest of that line is a comment.
constexpr std::string_view header = "#VRML V1.0 ascii";

// Reads `text` from byte `start` (just after the header line, which is
// line 1) into `out`. False after an error; the messages go to `s`.
bool read_world(std::string_view text, std::size_t start, const std::string& name, vrml::session& s,
                vrml::parsed_file& out);

}  // namespace zendra::vrml1
