// The OpenGL and GLU headers, in one place for the whole library.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>
