// The overlay: help, status, messages.
#include "window/overlay.h"

#include "window/screen_space.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace zendra::window {

namespace {

// GLUT's bitmap fonts, largest first: the fixed 9 x 15 and 8 x 13, then
// Helvetica at 12 and 10 for small windows. Text sits `margin` pixels in
// from the edge of its panel.
struct bitmap_font {
    void* font;
    int line_height;
    int baseline_drop;  // from the top of a line to its baseline
};
// The order matters: font_for takes the first that fits, and the index lay_out_help returns for
// text_fonts is used on this array.
const bitmap_font fonts[] = {
    {GLUT_BITMAP_9_BY_15, 17, 12},
    {GLUT_BITMAP_8_BY_13, 15, 11},
    {GLUT_BITMAP_HELVETICA_12, 15, 11},
    {GLUT_BITMAP_HELVETICA_10, 13, 10},
};
constexpr int margin = 4;

// The alpha of 0.7 lets 30% of the scene through, but only with the blending draw_overlay turns
// on.
constexpr float panel_rgba[4] = {0.0f, 0.0f, 0.0f, 0.7f};
constexpr float text_rgb[3] = {1.0f, 1.0f, 1.0f};
constexpr float error_rgb[3] = {1.0f, 0.75f, 0.45f};

// Entries appear in this order, and one with empty keys is laid out as a heading across the full
// column.
const std::vector<help_entry> help{
    {"", "Mouse"},
    {"left drag", "turn the model (WALK, FLY: steer, up goes forward)"},
    {"middle drag", "zoom: up moves in"},
    {"right drag", "pan: the model follows the pointer"},
    {"wheel", "zoom"},
    {"click", "press a TouchSensor or follow an Anchor"},
    {"", "Keys"},
    {"Up Down", "zoom (WALK, FLY: go forward and back while held)"},
    {"Left Right", "pan (WALK, FLY: turn)"},
    {"A Z", "pan up and down (FLY: rise and sink)"},
    {", . a z", "turn about the up and the side"},
    {"m", "next mode: EXAMINE, WALK, FLY"},
    {"Home r", "back to the bound viewpoint"},
    {"PgUp PgDn", "previous and next viewpoint"},
    {"L", "headlight"},
    {"b d l t w", "blending, bounding spheres, lighting, textures, wireframe"},
    {"s", "status line"},
    {"e x", "messages of loading: all of them, dismiss"},
    {"p", "print the view (position, orientation)"},
    {"h ? F1", "this help"},
    {"q Escape", "quit"},
};

int measure(const bitmap_font& f, const std::string& s) {
    return glutBitmapLength(f.font, reinterpret_cast<const unsigned char*>(s.c_str()));
}

// Each lambda holds a reference to an element of the static fonts array, not to a local, so it
// stays valid after the return.
std::vector<text_font> text_fonts() {
    std::vector<text_font> out;
    for (const bitmap_font& f : fonts)
        out.push_back({f.line_height, [&f](const std::string& s) { return measure(f, s); }});
    return out;
}

// The largest font in which `line` fits `width`; the smallest otherwise.
const bitmap_font& font_for(const std::string& line, int width) {
    for (const bitmap_font& f : fonts)
        if (measure(f, line) + 2 * margin <= width) return f;
    return fonts[std::size(fonts) - 1];
}

// Pixels from the top left here (screen_space with y down).
void text_at(const bitmap_font& f, int x, int top, const std::string& s) {
    // The raster position takes the current colour with it, so callers set the text colour before
    // this call. It marks the baseline, hence the drop from the line's top.
    glRasterPos2i(x, top + f.baseline_drop);
    glutBitmapString(f.font, reinterpret_cast<const unsigned char*>(s.c_str()));
}

void rectangle(int left, int top, int right, int bottom) {
    glColor4fv(panel_rgba);
    glRecti(left, top, right, bottom);
}

// One line along the full width, its panel `top` pixels down; its height.
int strip(const std::string& line, int top, int width, const float (&ink)[3]) {
    const bitmap_font& f = font_for(line, width);
    const int h = f.line_height + margin;
    rectangle(0, top, width, top + h);
    // Set after the rectangle, which leaves the panel's colour current.
    glColor3fv(ink);
    text_at(f, margin, top + margin / 2, line);
    return h;
}

// Must agree with the height strip uses, as draw_overlay places the strip by it. In the largest
// font it is 17 + 4 = 21, so in a window 600 high the strip starts at 579.
int status_height(const overlay_content& c, int width) {
    return c.status.empty() ? 0 : font_for(c.status, width).line_height + margin;
}

void draw_help(int width, int height) {
    const text_layout l = lay_out_help(help, width, height, text_fonts());
    const bitmap_font& f = fonts[l.font];
    rectangle(0, 0, std::min(l.width, width), std::min(l.height, height));
    glColor3fv(text_rgb);
    for (const placed_line& p : l.lines) text_at(f, p.x, p.y, p.text);
}

// Builds the heading and the message rows in one list first, then sizes the panel to that list.
// The first message alone chooses the font; the others are wrapped or cut to the width in it.
void draw_problems(const problem_panel& p, int width, int height) {
    if (p.lines.empty()) return;
    const bitmap_font& f = font_for(p.lines.front(), width);
    auto fit = [&](const std::string& s) { return measure(f, s); };
    std::vector<std::string> shown{p.count + (p.all ? "  (e: first lines, x: dismiss)"
                                                    : "  (e: all, x: dismiss)")};
    // At least one row, so the heading is drawn however low the window is.
    const int rows = std::max((height - margin) / f.line_height, 1);
    std::size_t used = 0;
    for (const std::string& line : p.lines) {
        // Counts messages, not wrapped rows.
        if (!p.all && used >= static_cast<std::size_t>(problems_at_first)) break;
        // Wrapped in full when all are shown, else one line each.
        std::vector<std::string> parts = wrap_text(line, width - 2 * margin, fit);
        // wrap_text returns at least one line, so this only cuts and never adds an empty row.
        if (!p.all) parts.resize(1);
        for (const std::string& part : parts) shown.push_back(part);
        ++used;
    }
    // Messages the loop did not reach: 8 messages with the limit of 3 leave 5, and showing all
    // leaves 0.
    const std::size_t more = p.lines.size() - used;
    // Cutting from the end keeps the heading, which is first. The "more" row is added only where a
    // row is still free: a height of 100 in the largest font gives 96 / 17 = 5 rows, so heading,
    // three messages and that row just fit.
    if (static_cast<int>(shown.size()) > rows) shown.resize(static_cast<std::size_t>(rows));
    if (more > 0 && static_cast<int>(shown.size()) < rows)
        shown.push_back("... " + std::to_string(more) + " more");
    rectangle(0, 0, width, static_cast<int>(shown.size()) * f.line_height + margin);
    int top = margin / 2;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        glColor3fv(i == 0 ? text_rgb : error_rgb);
        text_at(f, margin, top, shown[i]);
        top += f.line_height;
    }
}

}  // namespace

const std::vector<help_entry>& help_entries() { return help; }

std::string status_line(const frame_status& s) {
    std::string line = s.viewpoint.empty() ? std::string("(no viewpoint name)") : s.viewpoint;
    line += "  |  " + s.mode;
    // Only the numbers go through the fixed buffer; the viewpoint and mode, of any length, are
    // joined as strings.
    char numbers[128];
    // An infinite or NaN rate is shown as 0 fps.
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

// A kind with no messages is left out, except that none at all gives "0 warnings". One error and
// two warnings give "1 error, 2 warnings".
std::string problem_count(int errors, int warnings) {
    auto counted = [](int n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    if (errors > 0 && warnings > 0) return counted(errors, "error") + ", " + counted(warnings, "warning");
    if (errors > 0) return counted(errors, "error");
    return counted(warnings, "warning");
}

void draw_overlay(const overlay_content& c, int width, int height) {
    // A named object, so that pixel coordinates hold until the function ends and its destructor
    // restores the state after the last panel.
    const screen_space pixels(width, height, true);  // y down
    // The panels are translucent.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // The status line along the bottom; the rest stays above it.
    const int below = status_height(c, width);
    if (!c.status.empty()) strip(c.status, height - below, width, text_rgb);
    const int above = height - below;
    // Help and loading messages share the top left corner, so the open help hides the messages.
    if (c.help) {
        draw_help(width, above);
    } else {
        draw_problems(c.problems, width, above);
    }
    // Drawn last, so it lies over the other panels, and centred in the whole window rather than
    // above the status line.
    if (!c.message.empty()) {
        const bitmap_font& f = font_for(c.message, width);
        const int w = measure(f, c.message) + 2 * margin, h = f.line_height + margin;
        // A message wider than the window starts at the left edge, so that its beginning stays
        // visible. With width 640 and a box of 208, left is 216.
        const int left = std::max((width - w) / 2, 0), top = std::max((height - h) / 2, 0);
        rectangle(left, top, left + w, top + h);
        glColor3fv(text_rgb);
        text_at(f, left + margin, top + margin / 2, c.message);
    }
}

}  // namespace zendra::window
