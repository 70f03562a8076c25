#include "window/pointer_label.h"

#include "window/screen_space.h"

#include <GL/freeglut.h>

#include <algorithm>

namespace zendra::window {

namespace {

void* const font = GLUT_BITMAP_HELVETICA_12;
constexpr int text_height = 12;
constexpr int margin = 3;
constexpr int below_pointer = 18;  // clear of the cursor's arrow
constexpr float backdrop[3] = {1.0f, 1.0f, 0.85f};

}  // namespace

void draw_pointer_label(const std::string& text, int x, int y, int width, int height) {
    if (text.empty() || width <= 0 || height <= 0) return;
    const auto* chars = reinterpret_cast<const unsigned char*>(text.c_str());
    const int text_width = glutBitmapLength(font, chars);
    // Kept inside the window, flipped above the pointer near the bottom.
    const int box_w = text_width + 2 * margin, box_h = text_height + 2 * margin;
    int left = std::clamp(x, 0, std::max(0, width - box_w));
    int top = y + below_pointer;
    if (top + box_h > height) top = std::max(0, y - box_h - margin);

    const screen_space pixels(width, height, true);  // y down, as the pointer counts
    glColor3fv(backdrop);
    glRecti(left, top, left + box_w, top + box_h);
    glColor3f(0.0f, 0.0f, 0.0f);
    glRasterPos2i(left + margin, top + margin + text_height - 2);
    glutBitmapString(font, chars);
}

}  // namespace zendra::window
