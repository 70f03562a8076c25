// X3D's XML encoding (.x3d). The document is read with libxml2 and written
// out again as the Classic VRML encoding, which the one parser then reads:
// PROTOs, IS, ROUTEs, Inlines and every field value go through the same
// code as in a .wrl or .x3dv file. Each element's statement is placed on
// the line and column the element starts at, so that the parser's
// messages point into the XML file.
#pragma once

#include <string>
#include <string_view>

#include "vrml/session.h"

namespace zendra::x3d {

// The Classic VRML text standing for the XML document `text`, header
// line included; false (with a located error in `s`) when the XML is
// malformed or declares entities. Elements and attributes that are not
// X3D, or not read here, are skipped with a located warning.
bool transcode_xml(std::string_view text, const std::string& name, vrml::session& s,
                   std::string& classic);

// Reads the XML document `text` into `out`; false after an error.
bool read_xml(std::string_view text, const std::string& name, vrml::session& s,
              vrml::parsed_file& out);

}  // namespace zendra::x3d
