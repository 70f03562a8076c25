// A short text beside the pointer (an Anchor's description), drawn over
// the finished frame in window pixels with GLUT's bitmap font. It keeps
// the OpenGL state it found: everything it changes is pushed and popped.
#pragma once

#include <string>

namespace zendra::window {

// Draws `text` just below and right of (x, y), window pixels from the top
// left, in a window of `width` x `height`; nothing for an empty text.
void draw_pointer_label(const std::string& text, int x, int y, int width, int height);

}  // namespace zendra::window
