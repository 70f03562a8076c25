// What a frame drew, for the status line: shapes counted as the walk hands
// them over, primitives by OpenGL's own statistics where the driver has
// them (GL_ARB_pipeline_statistics_query; each triangle, quad or polygon
// counts once).
#include <GL/freeglut.h>
#include <GL/glext.h>

#include <cstring>

#include "window/window_viewer.h"

namespace zendra::window {

namespace {

struct query_functions {
    PFNGLGENQUERIESPROC gen = nullptr;
    PFNGLBEGINQUERYPROC begin = nullptr;
    PFNGLENDQUERYPROC end = nullptr;
    PFNGLGETQUERYOBJECTUIVPROC result = nullptr;
};

query_functions queries;

bool has_extension(const char* name) {
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all) return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = std::strstr(all, name); p; p = std::strstr(p + n, name))
        if ((p == all || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

}  // namespace

long window_viewer::counted(long list) {
    if (mode() == draw_mode) ++shapes_;
    return list;
}

void window_viewer::start_counting() {
    shapes_ = 0;
    if (!query_checked_) {
        query_checked_ = true;
        if (has_extension("GL_ARB_pipeline_statistics_query")) {
            queries.gen = reinterpret_cast<PFNGLGENQUERIESPROC>(glutGetProcAddress("glGenQueries"));
            queries.begin =
                reinterpret_cast<PFNGLBEGINQUERYPROC>(glutGetProcAddress("glBeginQuery"));
            queries.end = reinterpret_cast<PFNGLENDQUERYPROC>(glutGetProcAddress("glEndQuery"));
            queries.result = reinterpret_cast<PFNGLGETQUERYOBJECTUIVPROC>(
                glutGetProcAddress("glGetQueryObjectuiv"));
            if (queries.gen && queries.begin && queries.end && queries.result) {
                GLuint q = 0;
                queries.gen(1, &q);
                primitive_query_ = q;
            }
        }
    }
    if (primitive_query_) queries.begin(GL_PRIMITIVES_SUBMITTED_ARB, primitive_query_);
}

void window_viewer::stop_counting() {
    shapes_shown_ = shapes_;
    if (!primitive_query_) return;
    queries.end(GL_PRIMITIVES_SUBMITTED_ARB);
    GLuint n = 0;
    queries.result(primitive_query_, GL_QUERY_RESULT, &n);
    primitives_shown_ = static_cast<long>(n);
}

long window_viewer::insert_reference(long existing_object) {
    viewer::insert_reference(existing_object);
    if (existing_object != background_list_) counted(0);
    return 0;
}

long window_viewer::insert_background(
    const std::vector<float>& groundAngle, const std::vector<color>& groundColor,
    const std::vector<float>& skyAngle, const std::vector<color>& skyColor, const image& front,
    const image& back, const image& left, const image& right, const image& top,
    const image& bottom) {
    const long list = viewer::insert_background(groundAngle, groundColor, skyAngle, skyColor,
                                                front, back, left, right, top, bottom);
    if (list) background_list_ = list;
    return list;
}

long window_viewer::insert_box(const vec3f& size) { return counted(viewer::insert_box(size)); }

long window_viewer::insert_cone(float height, float radius, bool bottom, bool side) {
    return counted(viewer::insert_cone(height, radius, bottom, side));
}

long window_viewer::insert_cylinder(float height, float radius, bool bottom, bool side,
                                    bool top) {
    return counted(viewer::insert_cylinder(height, radius, bottom, side, top));
}

long window_viewer::insert_elevation_grid(unsigned int mask, const std::vector<float>& height,
                                          std::int32_t xDimension, std::int32_t zDimension,
                                          float xSpacing, float zSpacing,
                                          const std::vector<color>& color,
                                          const std::vector<vec3f>& normal,
                                          const std::vector<vec2f>& texCoord) {
    return counted(viewer::insert_elevation_grid(mask, height, xDimension, zDimension, xSpacing,
                                                 zSpacing, color, normal, texCoord));
}

long window_viewer::insert_extrusion(unsigned int mask, const std::vector<vec3f>& spine,
                                     const std::vector<vec2f>& crossSection,
                                     const std::vector<rotation>& orientation,
                                     const std::vector<vec2f>& scale) {
    return counted(viewer::insert_extrusion(mask, spine, crossSection, orientation, scale));
}

long window_viewer::insert_line_set(const std::vector<vec3f>& coord,
                                    const std::vector<std::int32_t>& coordIndex,
                                    bool colorPerVertex, const std::vector<color>& color,
                                    const std::vector<std::int32_t>& colorIndex) {
    return counted(viewer::insert_line_set(coord, coordIndex, colorPerVertex, color, colorIndex));
}

long window_viewer::insert_point_set(const std::vector<vec3f>& coord,
                                     const std::vector<color>& color) {
    return counted(viewer::insert_point_set(coord, color));
}

long window_viewer::insert_shell(unsigned int mask, const std::vector<vec3f>& coord,
                                 const std::vector<std::int32_t>& coordIndex,
                                 const std::vector<color>& color,
                                 const std::vector<std::int32_t>& colorIndex,
                                 const std::vector<vec3f>& normal,
                                 const std::vector<std::int32_t>& normalIndex,
                                 const std::vector<vec2f>& texCoord,
                                 const std::vector<std::int32_t>& texCoordIndex) {
    return counted(viewer::insert_shell(mask, coord, coordIndex, color, colorIndex, normal,
                                        normalIndex, texCoord, texCoordIndex));
}

long window_viewer::insert_sphere(float radius) { return counted(viewer::insert_sphere(radius)); }

}  // namespace zendra::window
