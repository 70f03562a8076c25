// The statements of a VRML97 file: nodes with DEF and USE, PROTO,
// EXTERNPROTO and ROUTE. Recoverable problems (an unknown node or field, a
// value of the wrong type, a USE of an undefined name) become warnings and
// the reading goes on past them; anything else stops it with an error.
#pragma once

#include <string>
#include <string_view>

#include "vrml/session.h"

namespace zendra::vrml {

// The two encodings this parser reads: VRML97, and X3D's Classic VRML
// encoding (the same statements, X3D's node names and a few statements
// of its own).
enum class encoding { vrml97, x3d_classic };

// Parses `text` from byte `start` (just after the header line, which is
// line 1) into `out`. False after an error; the messages go to `s`.
bool parse_world(std::string_view text, std::size_t start, const std::string& name, session& s,
                 parsed_file& out, encoding e = encoding::vrml97);

}  // namespace zendra::vrml
