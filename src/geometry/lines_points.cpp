// Line and point sets: drawn unlit and untextured, with the colours of
// their color field or, without one, the current colour the appearance
// set (the host sets the Material's emissive colour, or white).
#include "geometry/lines_points.h"

#include "core/gl.h"
#include "zendra/gl/viewer.h"

namespace zendra::gl {

namespace {

constexpr std::int32_t polyline_end = -1;
constexpr std::size_t min_line_points = 2;

std::int32_t checked(std::int32_t entry, std::size_t colors) {
    return valid_index(entry, colors) ? entry : no_color;
}

std::int32_t entry_or(const std::vector<std::int32_t>& colorIndex, std::size_t at,
                      std::int32_t fallback) {
    if (colorIndex.empty()) return fallback;
    return at < colorIndex.size() ? colorIndex[at] : no_color;
}

// A colour that is not there leaves the current colour in place.
void apply_color(const std::vector<color>& colors, std::int32_t entry) {
    if (entry != no_color) glColor3fv(colors[static_cast<std::size_t>(entry)].data());
}

// Lines and points carry no normals and no texture coordinates; the
// bracket's attribute pop gives the switches back. A line or point a pixel
// wide covers only part of each pixel's samples and would come out at
// about half its colour: without multisampling it covers whole pixels,
// all of their samples.
void draw_unlit() {
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_MULTISAMPLE);
}

}  // namespace

std::int32_t polyline_color(const std::vector<std::int32_t>& colorIndex, std::size_t p,
                            std::size_t colors) {
    const std::int32_t own = p < colors ? static_cast<std::int32_t>(p) : no_color;
    return checked(entry_or(colorIndex, p, own), colors);
}

std::int32_t vertex_color(const std::vector<std::int32_t>& colorIndex, std::size_t j,
                          std::int32_t v, std::size_t colors) {
    return checked(entry_or(colorIndex, j, v), colors);
}

long viewer::insert_line_set(const std::vector<vec3f>& coord,
                             const std::vector<std::int32_t>& coordIndex, bool colorPerVertex,
                             const std::vector<color>& color,
                             const std::vector<std::int32_t>& colorIndex) {
    if (coord.size() < min_line_points) return no_geometry();
    geometry_scope bracket(*this);
    draw_unlit();
    const bool per_polyline = !color.empty() && !colorPerVertex;
    const bool per_vertex = !color.empty() && colorPerVertex;
    // Flat shading shows the colour set at a strip's start on every segment.
    if (per_polyline) glShadeModel(GL_FLAT);

    glBegin(GL_LINE_STRIP);
    if (per_polyline) apply_color(color, polyline_color(colorIndex, 0, color.size()));
    std::size_t polyline = 0;
    for (std::size_t j = 0; j < coordIndex.size(); ++j) {
        const std::int32_t v = coordIndex[j];
        if (v == polyline_end) {
            glEnd();
            glBegin(GL_LINE_STRIP);
            ++polyline;
            if (per_polyline && j + 1 < coordIndex.size())
                apply_color(color, polyline_color(colorIndex, polyline, color.size()));
            continue;
        }
        if (per_vertex) apply_color(color, vertex_color(colorIndex, j, v, color.size()));
        if (valid_index(v, coord.size())) glVertex3fv(coord[static_cast<std::size_t>(v)].data());
    }
    glEnd();
    return bracket.close();
}

long viewer::insert_point_set(const std::vector<vec3f>& coord,
                              const std::vector<color>& color) {
    geometry_scope bracket(*this);
    draw_unlit();
    glBegin(GL_POINTS);
    for (std::size_t i = 0; i < coord.size(); ++i) {
        if (i < color.size()) glColor3fv(color[i].data());
        glVertex3fv(coord[i].data());
    }
    glEnd();
    return bracket.close();
}

}  // namespace zendra::gl
