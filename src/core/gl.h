// The OpenGL and GLU headers, in one place for the whole library.
#pragma once

// Entry points past OpenGL 1.1 are declared too; the library calls them
// only where the context's version offers them (gl_limits).
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glu.h>
