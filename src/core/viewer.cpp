// Construction, the frame cycle, the geometry bracket, display-list replay
// and removal.
#include "zendra/gl/viewer.h"

#include "core/gl.h"
#include "zendra/browser.h"

namespace zendra::gl {

viewer::viewer() : tessellator(gluNewTess()) {}

viewer::~viewer() {
    if (tessellator) gluDeleteTess(tessellator);
}

viewer::rendering_mode viewer::mode() {
    if (active_probe) return collide_mode;
    return select_mode ? pick_mode : draw_mode;
}

double viewer::frame_rate() { return 1.0 / frame_time; }

long viewer::insert_reference(long existing_object) {
    glCallList(static_cast<GLuint>(existing_object));
    if (existing_object != background_list) count_shape();
    return 0;
}

void viewer::count_shape() {
    if (!select_mode && !active_probe) ++shapes_drawn;
}

void viewer::remove_object(long object) {
    glDeleteLists(static_cast<GLuint>(object), 1);
    forget_list(object);
}

void viewer::resize(unsigned int width, unsigned int height) {
    if (width < 2) width = 2;
    if (height < 2) height = 2;
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    window_width = width;
    window_height = height;
}

void viewer::initialize() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glEnable(GL_NORMALIZE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl_initialized = true;
}

void viewer::reset_frame_state() {
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    // With lighting vetoed it keeps its state here; the frame's first
    // begin_object switches it off.
    if (lighting_enabled) glEnable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_BLEND);
    glShadeModel(GL_SMOOTH);

    objects_begun = 0;
    object_depth = 0;
    sensitive_count = 0;
    sensitive_unnamed = 0;

    for (int i = 0; i < max_lights; ++i) {
        lights[i] = light_slot{};
        glDisable(GL_LIGHT0 + static_cast<GLenum>(i));
    }
}

void viewer::redraw() {
    if (!gl_initialized) initialize();
    const double t0 = zendra::browser::current_time();
    reset_frame_state();
    shapes_drawn = 0;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (browser()) browser()->render();
    present_frame();
    frame_time = zendra::browser::current_time() - t0;
}

void viewer::update(double now) {
    if (browser() && browser()->update(now)) {
        while (glGetError() != GL_NO_ERROR) {
        }
        request_redraw();
    }
    schedule_update(browser() ? browser()->delta() : 0.0);
}

void viewer::begin_geometry() { glPushAttrib(GL_ENABLE_BIT); }

void viewer::end_geometry() {
    glPopAttrib();
    glCullFace(GL_BACK);
    glShadeModel(GL_SMOOTH);
    glFrontFace(GL_CCW);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

long viewer::open_geometry() {
    GLuint list = 0;
    count_shape();
    if (!select_mode) {
        list = glGenLists(1);
        if (list != 0) glNewList(list, GL_COMPILE_AND_EXECUTE);
    }
    begin_geometry();
    return static_cast<long>(list);
}

long viewer::close_geometry(long list) {
    end_geometry();
    if (list != 0) glEndList();
    return list;
}

}  // namespace zendra::gl
