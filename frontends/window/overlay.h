// What the window shows over the scene: the help (keys and mouse), the
// status line, the title and a message (while a file loads); the label at
// the pointer is pointer_label's. The text is composed here as plain
// strings, testable without a window; draw_overlay puts it on the screen
// with GLUT's bitmap font, leaving no OpenGL state behind.
#pragma once

#include <string>
#include <vector>

namespace zendra::window {

// The help, one line per key or mouse action.
const std::vector<std::string>& help_lines();

struct frame_status {
    std::string viewpoint;   // the bound viewpoint's description, may be empty
    std::string mode;        // EXAMINE, WALK, FLY, NONE
    double frames_per_second = 0.0;
    long shapes = 0;         // drawn in the last frame
    long primitives = -1;    // drawn in the last frame; -1 when not counted
};

std::string status_line(const frame_status& s);
// "zendra-view: file - viewpoint", leaving out what is empty.
std::string window_title(const std::string& file, const std::string& viewpoint);

struct overlay_content {
    bool help = false;
    std::string status;
    std::string message;     // centred in the window (loading)
};

// Draws over whatever the frame holds, in a window of width x height.
void draw_overlay(const overlay_content& c, int width, int height);

}  // namespace zendra::window
