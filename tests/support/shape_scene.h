// A scene for looking at one shape in the offscreen viewer, set up with
// plain OpenGL so that a geometry test depends on nothing but the
// geometry: an orthographic view of the square [-extent, extent] from +Z,
// one white directional light from the front left, front faces green and
// back faces red (two-sided lighting), so that an inside face showing
// through is a red pixel and a hole is a black one.
#pragma once

#include <array>
#include <cstdint>

#include "core/gl.h"
#include "support/test_viewer.h"

namespace zendra::test {

struct shape_view {
    const char* name;
    float tilt_degrees;  // about X: positive tips the top towards the viewer
    float turn_degrees;  // about Y, applied first
};

class shape_scene {
public:
    shape_scene(test_viewer& v, float extent) : viewer_(v), extent_(extent) {}

    // Clears, loads the view and the light, and leaves the model-view
    // matrix turned by `view`. Call inside the frame's walk.
    void begin(const shape_view& view, bool lit = true) const {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-extent_, extent_, -extent_, extent_, -4 * extent_, 4 * extent_);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const GLfloat direction[] = {-1, 0, 1, 0};
        const GLfloat white[] = {1, 1, 1, 1};
        const GLfloat dim[] = {0.2f, 0.2f, 0.2f, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, direction);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightfv(GL_LIGHT0, GL_AMBIENT, dim);
        const GLfloat green[] = {0, 1, 0, 1};
        const GLfloat red[] = {1, 0, 0, 1};
        const GLfloat none[] = {0, 0, 0, 1};
        glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, green);
        glMaterialfv(GL_BACK, GL_AMBIENT_AND_DIFFUSE, red);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_TEXTURE_2D);
        if (lit) {
            glEnable(GL_LIGHTING);
            glEnable(GL_LIGHT0);
        } else {
            glDisable(GL_LIGHTING);
        }
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glShadeModel(GL_SMOOTH);
        glRotatef(view.tilt_degrees, 1, 0, 0);
        glRotatef(view.turn_degrees, 0, 1, 0);
    }

    // The pixel that shows the point (x, y) of the view square.
    std::array<std::uint8_t, 4> at(double x, double y) const {
        const double w = viewer_.width(), h = viewer_.height();
        const int px = static_cast<int>((x + extent_) / (2 * extent_) * w);
        const int py = static_cast<int>((extent_ - y) / (2 * extent_) * h);
        return viewer_.pixel(px, py);
    }

    // How many pixels of the whole image show a back face.
    int back_face_pixels() const {
        const auto rgba = viewer_.read_pixels();
        int count = 0;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
            if (rgba[i] > 0) ++count;
        return count;
    }

private:
    test_viewer& viewer_;
    float extent_;
};

}  // namespace zendra::test
