/*
 * Sets up an orthographic pixel projection and an identity modelview for as long as the object
 * lives; the destructor undoes both.
 */
#include "window/screen_space.h"

#include <GL/gl.h>

namespace zendra::window {

screen_space::screen_space(int width, int height, bool y_down) {
    // Pushed before the first glMatrixMode, so that the glPopAttrib that ends the destructor gives
    // back the caller's matrix mode too.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    if (y_down) glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
    else glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

screen_space::~screen_space() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

}  // namespace zendra::window
