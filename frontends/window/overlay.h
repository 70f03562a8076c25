// What the window shows over the scene: the help (keys and mouse), the
// status line, the title, a message (while a file loads) and the messages
// of loading; the label at the pointer is
// pointer_label's. The text is composed here as plain strings, testable
// without a window; draw_overlay puts it on the screen with GLUT's bitmap
// fonts, leaving no OpenGL state behind.
#pragma once

#include <string>
#include <vector>

#include "window/help_layout.h"

namespace zendra::window {

// The help, an entry per key or mouse action under two headings.
const std::vector<help_entry>& help_entries();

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
// "2 errors, 1 warning", "3 warnings": what the messages panel heads with.
std::string problem_count(int errors, int warnings);

// The messages of loading as the window shows them.
struct problem_panel {
    std::vector<std::string> lines;  // every message, in order
    std::string count;               // problem_count's
    bool all = false;                // every line, else the first few
};

struct overlay_content {
    bool help = false;
    std::string status;      // empty: the status line is hidden
    std::string message;     // centred in the window (loading)
    problem_panel problems;  // nothing shown without lines
};

// The first lines of the messages panel before the key shows them all.
inline constexpr int problems_at_first = 3;

// Draws over whatever the frame holds, in a window of width x height.
void draw_overlay(const overlay_content& c, int width, int height);

}  // namespace zendra::window
