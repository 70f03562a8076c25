// Every public header starts here: the headers use C++17 (std::variant,
// std::optional, inline variables), and an older standard would otherwise
// meet them as dozens of errors far from their cause.
#pragma once

#if !defined(_MSVC_LANG) && __cplusplus < 201703L
#error "zendra's headers need C++17 or later: compile with -std=c++17 (or newer)"
// Stops the compiler here, so that the line above is the whole story.
#include "zendra: C++17 or later is needed"
#endif
