// The overlay: help, status, message.
#include "window/overlay.h"

#include "window/screen_space.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zendra::window {

namespace {

// GLUT's 9 x 15 bitmap font: a line every 17 pixels, text 4 pixels in
// from the edge of its panel.
void* const font = GLUT_BITMAP_9_BY_15;
constexpr int line_height = 17;
constexpr int char_width = 9;
constexpr int margin = 4;
constexpr int baseline_drop = 12;  // from the top of a line to its baseline

constexpr float panel_rgba[4] = {0.0f, 0.0f, 0.0f, 0.7f};
constexpr float text_rgb[3] = {1.0f, 1.0f, 1.0f};

const std::vector<std::string> help{
    "Mouse",
    "  left drag      turn the model (WALK/FLY: up walks, across turns)",
    "  middle drag    zoom: up moves in",
    "  right drag     pan: the model follows the pointer",
    "  wheel          zoom",
    "  click          press a TouchSensor or follow an Anchor",
    "Keys",
    "  Up Down        zoom in and out (WALK/FLY: forward and back)",
    "  Left Right     pan (WALK/FLY: turn)",
    "  A Z            pan up and down (FLY: rise and sink)",
    "  , .  a z       turn about the vertical and the horizontal",
    "  m              next navigation mode: EXAMINE, WALK, FLY",
    "  Home  r        back to the bound viewpoint",
    "  PgUp PgDn      previous and next viewpoint",
    "  b d l t w      blending, bounding spheres, lighting, textures, wireframe",
    "  p              print the view (position, orientation)",
    "  h  ?  F1       this help",
    "  q  Escape      quit",
};

// One panel: a translucent rectangle with lines of text, its top left
// corner at (x, top) in pixels from the bottom left of a window `width`
// by `height`, moved in where it would stick out: text whose start lies
// outside the window is not drawn at all.
void panel(const std::vector<std::string>& lines, int x, int top, int width, int height,
           const float (&fill)[4], const float (&ink)[3]) {
    std::size_t longest = 0;
    for (const std::string& l : lines) longest = std::max(longest, l.size());
    const int w = static_cast<int>(longest) * char_width + 2 * margin;
    const int h = static_cast<int>(lines.size()) * line_height + margin;
    x = std::max(std::min(x, width - w), 0);
    top = std::min(std::max(top, h), height);
    glColor4fv(fill);
    glRecti(x, top - h, x + w, top);
    glColor3fv(ink);
    int baseline = top - margin / 2 - baseline_drop;
    for (const std::string& l : lines) {
        glRasterPos2i(x + margin, baseline);
        glutBitmapString(font, reinterpret_cast<const unsigned char*>(l.c_str()));
        baseline -= line_height;
    }
}

}  // namespace

const std::vector<std::string>& help_lines() { return help; }

std::string status_line(const frame_status& s) {
    std::string line = s.viewpoint.empty() ? std::string("(no viewpoint name)") : s.viewpoint;
    line += "  |  " + s.mode;
    char numbers[128];
    const double fps = std::isfinite(s.frames_per_second) ? s.frames_per_second : 0.0;
    if (s.primitives >= 0)
        std::snprintf(numbers, sizeof numbers, "  |  %.0f fps  |  %ld shapes, %ld primitives",
                      fps, s.shapes, s.primitives);
    else
        std::snprintf(numbers, sizeof numbers, "  |  %.0f fps  |  %ld shapes", fps, s.shapes);
    return line + numbers;
}

std::string window_title(const std::string& file, const std::string& viewpoint) {
    std::string title = "zendra-view";
    if (!file.empty()) title += ": " + file;
    if (!viewpoint.empty()) title += " - " + viewpoint;
    return title;
}

void draw_overlay(const overlay_content& c, int width, int height) {
    const screen_space pixels(width, height, false);
    // The panels are translucent.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    if (!c.status.empty())
        panel({c.status}, 0, line_height + margin, width, height, panel_rgba, text_rgb);
    if (c.help) panel(help, 0, height, width, height, panel_rgba, text_rgb);
    if (!c.message.empty()) {
        const int w = static_cast<int>(c.message.size()) * char_width + 2 * margin;
        panel({c.message}, (width - w) / 2, (height + line_height) / 2, width, height,
              panel_rgba, text_rgb);
    }

}

}  // namespace zendra::window
