// The text of a message about a world: control characters from the world
// made visible, and the node it is about named by where it was read.
#pragma once

#include <string>
#include <string_view>

namespace zendra {
class node;
}

namespace zendra::messages {

// `text` with every control character (C0, DEL, and C1 as UTF-8 encodes
// it) written as \xNN, so that a world's strings (a font family, a url, a
// script's error) cannot move the cursor, clear the screen or retitle
// the user's terminal when a message is printed.
std::string escape_controls(std::string_view text);

// "file:line:column: warning: Extrusion 'Name': text" for a node read from
// a file; "Extrusion 'Name': text" for one made in code.
std::string about_node(const node& n, std::string_view text);

}  // namespace zendra::messages
