// Reading field values of every type but SFNode and MFNode (the parser
// reads those, since they hold nodes) from the lexer.
#pragma once

#include <string>
#include <string_view>

#include "nodes/blank_value.h"
#include "vrml/lexer.h"
#include "zendra/node.h"

namespace zendra::vrml {

struct value_problem {
    token at;             // where the value went wrong
    std::string message;  // what was expected there
    bool fatal = false;   // the input ended inside the value
};

// Reads a value of `type` into `out`. MF values take a bracketed list or
// one bare element. On failure, `problem` says what and where: a bare
// value stops at the offending token (not taken), a list is skipped to its
// closing bracket, so the caller can go on with the next field. Numbers
// out of range are clamped and reported as `clamped` (the value stands).
bool read_field_value(lexer& lex, field_type type, field_data& out, value_problem& problem,
                      std::vector<value_problem>& clamped);

// "SFVec3f" for field_type::sfvec3f; null-terminated names, one a type.
const char* field_type_name(field_type type);
// The type named `name` ("MFString"); false for any other word.
bool field_type_from_name(std::string_view name, field_type& out);
// "field", "exposedField", "eventIn" or "eventOut", as a VRML97 interface
// declaration writes it.
const char* access_keyword(field_access a);

}  // namespace zendra::vrml
