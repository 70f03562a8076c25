// VRML97 Background: the clear, the sky and ground bands and the panorama,
// compiled into one display list when there is more than a colour.
#include "appearance/background.h"

#include <cmath>

#include "core/angles.h"
#include "core/gl.h"
#include "zendra/gl/viewer.h"

namespace zendra::gl {

namespace {

constexpr double zenith = 0.0;
constexpr double nadir = pi;
constexpr double segment_angle = 2.0 * pi / band_segments;

// One row per image, in the host's order; corners as seen from inside,
// bottom-left, bottom-right, top-right, top-left.
const std::array<std::array<vec3f, 4>, panorama_sides> face_corners = {{
    {{{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}},  // front (-Z)
    {{{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}},      // back (+Z)
    {{{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}}},  // left (-X)
    {{{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}}},      // right (+X)
    {{{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}},      // top (+Y)
    {{{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}}},  // bottom (-Y)
}};

// The sphere, and the cube's corners inside it, stay this far inside the
// far plane.
constexpr float far_plane_margin = 0.9f;

const std::array<vec2f, 4> face_texture_coords = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

// Band k exists only when colours k and k + 1 do.
std::size_t covered_bands(std::size_t angles, std::size_t colors) {
    if (colors < 2) return 0;
    return angles < colors - 1 ? angles : colors - 1;
}

// The band between polar angles `from` and `to`; `upward` orders the
// corners so that a band below its previous edge (the ground, seen from
// inside) still winds counter-clockwise.
background_band make_band(double from, double to, const color& from_color,
                          const color& to_color, bool upward) {
    background_band band;
    for (int m = 0; m < band_segments; ++m) {
        const double a0 = m * segment_angle;
        const double a1 = (m + 1) * segment_angle;
        band_quad& q = band[static_cast<std::size_t>(m)];
        q.first_color = to_color;
        q.second_color = from_color;
        if (upward) {
            q.corner = {sphere_point(a1, to), sphere_point(a0, to), sphere_point(a0, from),
                        sphere_point(a1, from)};
        } else {
            q.corner = {sphere_point(a0, to), sphere_point(a1, to), sphere_point(a1, from),
                        sphere_point(a0, from)};
        }
    }
    return band;
}

void draw_bands(const std::vector<background_band>& bands) {
    for (const background_band& band : bands) {
        glBegin(GL_QUADS);
        for (const band_quad& q : band) {
            glColor3fv(q.first_color.data());
            glVertex3fv(q.corner[0].data());
            glVertex3fv(q.corner[1].data());
            glColor3fv(q.second_color.data());
            glVertex3fv(q.corner[2].data());
            glVertex3fv(q.corner[3].data());
        }
        glEnd();
    }
}

void draw_face(panorama_side side) {
    const std::array<vec3f, 4>& corners = panorama_face(side);
    glBegin(GL_QUADS);
    for (std::size_t i = 0; i < corners.size(); ++i) {
        glTexCoord2fv(face_texture_coords[i].data());
        glVertex3fv(corners[i].data());
    }
    glEnd();
}

void delete_textures(const std::vector<GLuint>& names) {
    if (!names.empty()) glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
}

}  // namespace

float background_draw_radius(float z_far) {
    const float inside = z_far * far_plane_margin;
    return inside > 0.0f && inside < background_radius ? inside : background_radius;
}

vec3f sphere_point(double azimuth, double polar) {
    const double s = std::sin(polar);
    return vec3f(static_cast<float>(std::cos(azimuth) * s), static_cast<float>(std::cos(polar)),
                 static_cast<float>(std::sin(azimuth) * s));
}

color background_clear_color(const std::vector<color>& skyColor) {
    return skyColor.empty() ? color(0.0f, 0.0f, 0.0f) : skyColor.back();
}

std::vector<background_band> sky_bands(const std::vector<float>& skyAngle,
                                       const std::vector<color>& skyColor) {
    std::vector<background_band> bands;
    const std::size_t n = covered_bands(skyAngle.size(), skyColor.size());
    double previous = zenith;
    for (std::size_t k = 0; k < n; ++k) {
        bands.push_back(make_band(previous, skyAngle[k], skyColor[k], skyColor[k + 1], false));
        previous = skyAngle[k];
    }
    return bands;
}

std::vector<background_band> ground_bands(const std::vector<float>& groundAngle,
                                          const std::vector<color>& groundColor) {
    std::vector<background_band> bands;
    const std::size_t n = covered_bands(groundAngle.size(), groundColor.size());
    double previous = nadir;
    for (std::size_t k = 0; k < n; ++k) {
        const double polar = nadir - groundAngle[k];
        bands.push_back(make_band(previous, polar, groundColor[k], groundColor[k + 1], true));
        previous = polar;
    }
    return bands;
}

const std::array<vec3f, 4>& panorama_face(panorama_side side) {
    return face_corners[static_cast<std::size_t>(side)];
}

const std::array<vec2f, 4>& panorama_texture_coords() { return face_texture_coords; }

// Runs with the model-view matrix of the caller; draws about its origin
// without depth test or lighting, and restores both. The list draws the
// unit sphere: its replay scales it to the radius of the frame, and the
// selection pass draws none of it.
long viewer::insert_background(const std::vector<float>& groundAngle,
                               const std::vector<color>& groundColor,
                               const std::vector<float>& skyAngle,
                               const std::vector<color>& skyColor, const image& front,
                               const image& back, const image& left, const image& right,
                               const image& top, const image& bottom) {
    const std::array<const image*, panorama_sides> panorama = {&front, &back,  &left,
                                                               &right, &top, &bottom};
    bool any_image = false;
    for (const image* img : panorama) any_image = any_image || !img->empty();
    const bool has_content = !skyAngle.empty() || !groundAngle.empty() || any_image;
    const bool draws = !select_mode && has_content;
    const color clear = background_clear_color(skyColor);

    GLuint list = 0;
    if (draws) {
        modelview.push();
        const float radius = background_draw_radius(view_far);
        glScalef(radius, radius, radius);
        list = glGenLists(1);
        if (list != 0) glNewList(list, GL_COMPILE_AND_EXECUTE);
    }

    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The texture objects made for the panorama; the list binds them by name.
    std::vector<GLuint> textures;
    if (draws) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glPushMatrix();

        draw_bands(sky_bands(skyAngle, skyColor));
        // After the sky: with no depth test the ground covers it where they meet.
        draw_bands(ground_bands(groundAngle, groundColor));

        if (texture_mapping_enabled && !wireframe) {
            glScalef(panorama_scale, panorama_scale, panorama_scale);
            glEnable(GL_TEXTURE_2D);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
            for (int side = 0; side < panorama_sides; ++side) {
                const image& img = *panorama[static_cast<std::size_t>(side)];
                if (img.empty()) continue;
                const long name = insert_texture(img, false, false, true);
                // An image that could not be loaded leaves the previous face's
                // texture bound: draw nothing rather than the wrong picture.
                if (name == 0) continue;
                textures.push_back(static_cast<GLuint>(name));
                draw_face(static_cast<panorama_side>(side));
            }
            glDisable(GL_TEXTURE_2D);
        }

        glPopMatrix();
        if (lighting_enabled) glEnable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
    }

    if (list != 0) {
        glEndList();
        background_lists.insert(static_cast<long>(list));
        // A name glGenLists hands out again belonged to a list already
        // deleted: textures still filed under it are bound by nothing.
        const auto stale = background_textures.find(static_cast<long>(list));
        if (stale != background_textures.end()) {
            delete_textures(stale->second);
            background_textures.erase(stale);
        }
        if (!textures.empty()) background_textures[static_cast<long>(list)] = std::move(textures);
    } else {
        // Drawn once with no list to replay it: nothing will bind these again.
        delete_textures(textures);
    }

    if (draws) modelview.pop();
    background_color = clear;
    if (draws) appearance_state.forget();  // drawn with its own lighting and texturing
    return static_cast<long>(list);
}

void viewer::replay_background(long list) {
    modelview.push();
    const float radius = background_draw_radius(view_far);
    glScalef(radius, radius, radius);
    glCallList(static_cast<GLuint>(list));
    modelview.pop();
    appearance_state.forget();
}

void viewer::forget_list(long list) {
    background_lists.erase(list);
    const auto found = background_textures.find(list);
    if (found == background_textures.end()) return;
    delete_textures(found->second);
    background_textures.erase(found);
}

}  // namespace zendra::gl
