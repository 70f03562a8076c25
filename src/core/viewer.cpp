// Construction, the frame cycle, the geometry bracket, display-list replay
// and removal.
#include "zendra/gl/viewer.h"

#include <algorithm>

#include "core/gl.h"
#include "core/gl_limits.h"
#include "zendra/browser.h"

namespace zendra::gl {

namespace {
// While the user moves by the clock, updates come at least this often.
constexpr double held_motion_interval = 1.0 / 60.0;
}  // namespace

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
    if (background_lists.count(existing_object)) {
        if (!select_mode) replay_background(existing_object);
        return 0;
    }
    glCallList(static_cast<GLuint>(existing_object));
    const auto retained = retained_lists.find(existing_object);
    if (retained == retained_lists.end()) {
        count_shape();
        return 0;
    }
    // A retained object: its geometries count, and the appearance it
    // left is whatever its last shape set.
    if (!select_mode && !active_probe) shapes_drawn += retained->second;
    if (retained_list != 0) retained_shapes += retained->second;
    appearance_state.forget();
    return 0;
}

void viewer::count_shape() {
    if (!select_mode && !active_probe) ++shapes_drawn;
    if (retained_list != 0) ++retained_shapes;
}

void viewer::remove_object(long object) {
    glDeleteLists(static_cast<GLuint>(object), 1);
    retained_lists.erase(object);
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
    // Only the scene's lights light it: a world without any is black.
    const GLfloat no_ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, no_ambient);
    // Highlights are added after the texture, as on an untextured surface.
    if (limits().separate_specular)
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glEnable(GL_NORMALIZE);
    // Alpha composites as "over" does (source plus what the source leaves of
    // the destination), so that a frame cleared to transparent keeps the
    // coverage of what is drawn on it; the colours blend as they always did.
    if (limits().separate_blend)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl_initialized = true;
}

void viewer::reset_frame_state(frame_pass pass) {
    const bool drawing = pass == frame_pass::drawing;
    abandon_open_geometry();
    abandon_retained_list();
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    if (drawing && lighting_enabled) glEnable(GL_LIGHTING);
    else glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, drawing && wireframe ? GL_LINE : GL_FILL);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);  // the background clears the depth buffer through it
    glShadeModel(drawing ? GL_SMOOTH : GL_FLAT);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    // A pass cut short by an exception leaves its levels pushed.
    while (modelview.depth() > 0) modelview.pop();

    objects_begun = 0;
    object_depth = 0;
    sensitive_count = 0;
    sensitive_unnamed = 0;

    for (int i = 0; i < max_lights; ++i) {
        lights[i] = light_slot{};
        glDisable(GL_LIGHT0 + static_cast<GLenum>(i));
    }
    // What this reset set, the first shape need not send again.
    appearance_state.forget();
    appearance_state.needs(appearance_cache::lighting, drawing && lighting_enabled);
    appearance_state.needs(appearance_cache::color_material, false);
    appearance_state.needs(appearance_cache::texture_2d, false);
    appearance_state.needs(appearance_cache::blend, false);
    appearance_state.needs_color({1.0f, 1.0f, 1.0f, 1.0f});
}

void viewer::redraw() {
    if (!gl_initialized) initialize();
    const double t0 = zendra::browser::current_time();
    reset_frame_state(frame_pass::drawing);
    shapes_drawn = 0;
    glLoadIdentity();
    if (browser()) browser()->render();
    present_frame();
    frame_time = zendra::browser::current_time() - t0;
}

void viewer::update(double now) {
    // Held keys, a steering drag and gravity move by the clock.
    const bool moved = move_held(now);
    if (browser() && (browser()->update(now) || moved)) {
        while (glGetError() != GL_NO_ERROR) {
        }
        request_redraw();
    }
    double next = browser() ? browser()->delta() : 0.0;
    if (motion_pending()) next = std::min(next, held_motion_interval);
    schedule_update(next);
}

void viewer::begin_geometry() { glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT); }

void viewer::end_geometry() {
    glPopAttrib();
    glCullFace(GL_BACK);
    glShadeModel(GL_SMOOTH);
    glFrontFace(GL_CCW);
    no_geometry();
}

long viewer::no_geometry() {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    return 0;
}

// The list is compiled, then called: Mesa executes a list compiled with
// GL_COMPILE_AND_EXECUTE by sending every vertex once more through
// immediate mode, while a call draws the compiled buffers at once.
long viewer::open_geometry() {
    abandon_open_geometry();
    GLuint list = 0;
    count_shape();
    // Inside a retained object the geometry is drawn into its list.
    if (!select_mode && retained_list == 0) {
        list = glGenLists(1);
        if (list != 0) glNewList(list, GL_COMPILE);
    }
    begin_geometry();
    open_list = static_cast<long>(list);
    return static_cast<long>(list);
}

long viewer::close_geometry(long list) {
    end_geometry();
    open_list = -1;
    if (list != 0) {
        glEndList();
        glCallList(static_cast<GLuint>(list));
    }
    return list;
}

void viewer::abandon_open_geometry() {
    if (open_list < 0) return;
    // The geometry threw between glBegin and glEnd, or after: end what it
    // began (an extra glEnd is only an error flag), close the bracket and
    // drop the half-compiled list, which nothing will replay.
    glEnd();
    const long list = open_list;
    end_geometry();
    if (list != 0) glEndList();
    open_list = -1;
    if (list != 0) glDeleteLists(static_cast<GLuint>(list), 1);
    while (glGetError() != GL_NO_ERROR) {
    }
}

}  // namespace zendra::gl
