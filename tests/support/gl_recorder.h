// Records the OpenGL calls that reach the driver while a recorder is alive.
// The GL entry points are interposed in the test executable and forward to
// the real driver, so the calls are also really executed.
//
// What is recorded: every call into the interposed OpenGL and GLU entry
// points (see gl_interposers.cpp for the list) from anywhere in the
// process: the test, libzendra-gl, the offscreen viewer, and GLU itself.
// So GLU's own work appears after the GLU call that made it: gluPerspective
// is followed by its glMultMatrixd, gluSphere by its glBegin/glNormal3f/
// glVertex3f/glEnd, gluLookAt by its glMultMatrixf and glTranslated.
// Not recorded: what the driver does inside (the commands of a display list
// replayed by glCallList appear as the one glCallList call), calls made
// while every recorder is paused, and calls made when none is alive.
// Several recorders may be alive at once; each records on its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zendra::test {

// One call: its name and its arguments as numbers. Enums and integers are
// their values; pointer arguments to values (glVertex3fv, glLightfv,
// glMaterialfv, glLoadMatrixf, ...) are expanded into the values they
// point to (as many as the call reads); other pointers are omitted.
//  - glLightfv, glMaterialfv, glFogfv, glLightModelfv, glTexEnvfv: light,
//    face or target first when there is one, then pname, then 4 values for
//    colours and positions, 3 for GL_SPOT_DIRECTION and GL_COLOR_INDEXES,
//    1 for scalar pnames (GL_SHININESS, GL_SPOT_CUTOFF, GL_FOG_DENSITY...).
//  - glLoadMatrix*, glMultMatrix*: the 16 values, in OpenGL's order.
//  - gluTessVertex: the 3 coordinates (the tessellator and the user data
//    pointer are omitted); other GLU calls drop their object pointer.
//  - gluPickMatrix: x, y, width, height, then the 4 viewport values;
//    gluUnProject: window x, y, z, the 16 model-view values, the 16
//    projection values and the 4 viewport values.
//  - glGet*: the pname only.
//  - glGenTextures: n, then the names made; glDeleteTextures: n, then the
//    names given.
// Calls that return a value keep it in `result` (glGenLists, glIsList,
// glRenderMode, glGetError, glIsTexture, glIsEnabled); 0 for the others.
struct gl_call {
    std::string name;
    std::vector<double> args;
    double result = 0.0;

    double arg(std::size_t i) const { return i < args.size() ? args[i] : 0.0; }
};

class gl_recorder {
public:
    gl_recorder();   // starts recording
    ~gl_recorder();  // stops recording

    gl_recorder(const gl_recorder&) = delete;
    gl_recorder& operator=(const gl_recorder&) = delete;

    const std::vector<gl_call>& calls() const;
    void clear();
    void pause();
    void resume();
    bool paused() const { return paused_; }

    std::size_t count(std::string_view name) const;
    std::vector<gl_call> named(std::string_view name) const;
    std::vector<std::string> names() const;
    // Vertices (glVertex*) between each glBegin and glEnd, one entry per
    // primitive: its mode and its vertex positions (x, y, z each; z is 0
    // for glVertex2*). A glBegin left open at the end still gives its
    // primitive; vertices outside any glBegin/glEnd are dropped.
    struct primitive {
        int mode;
        std::vector<std::vector<double>> vertices;
    };
    std::vector<primitive> primitives() const;

    // Called by the interposed entry points: appends a call to every live,
    // unpaused recorder and returns true when anyone is recording.
    static bool recording();
    static void record(const char* name, std::vector<double> args);
    // Sets the result of the call recorded last by each live recorder.
    static void record_result(double result);

private:
    std::vector<gl_call> calls_;
    bool paused_ = false;
};

}  // namespace zendra::test
