// The OpenGL and GLU entry points of the recorder. Each one has the exact
// prototype of <GL/gl.h> or <GL/glu.h> (the extern "C" definitions would
// not compile otherwise), records its call when a recorder is listening,
// and forwards to the next definition of the same name in the process, the
// driver's, found once with dlsym(RTLD_NEXT).
//
// The test executables export their symbols, so the dynamic linker binds
// libzendra-gl's and libGLU's calls to these definitions too. The file is
// compiled into every test executable (tests/CMakeLists.txt), whether or
// not the test names the recorder, so that no test sees a different GL.
#include <GL/gl.h>
#include <GL/glu.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "support/gl_recorder.h"

namespace {

using zendra::test::gl_recorder;

// Finds the definition of a GL or GLU function that follows this executable's own. `Function` is
// the pointer type that ZT_REAL takes from the header's declaration with decltype, so the result
// can be called with exactly the prototype of the interposed function. Null is never returned: a
// failed lookup ends the process, which is why ZT_REAL can call the result without checking it.
template <typename Function>
Function resolve(const char* name) {
    // RTLD_NEXT starts the search after the object that contains this code. A search from the
    // start, as with RTLD_DEFAULT, would find the interposed function itself, and forwarding would
    // then call it again without end. The library that holds the real function therefore has to
    // come after the executable in the search order.
    void* real = dlsym(RTLD_NEXT, name);
    if (!real) {
        // Without the driver's function there is nothing sound to do: a
        // silent no-op would make every pixel test lie.
        std::fprintf(stderr, "gl_recorder: no definition of %s after ours (%s)\n", name,
                     dlerror());
        // Aborting here also keeps a null pointer out of ZT_REAL's static, which is initialized
        // once and then reused by every later call to that entry point.
        std::abort();
    }
    // dlsym returns an object pointer even for functions. The cast back to a function pointer is
    // one that POSIX systems support, and it is only as correct as `Function`, because the symbol
    // carries no type that could be checked.
    return reinterpret_cast<Function>(real);
}

// The driver's function, looked up on first use and cached in a static of a
// lambda of its own (one per entry point).
#define ZT_REAL(fn)                                                       \
    ([] {                                                                 \
        static const auto real = resolve<decltype(&::fn)>(#fn);           \
        return real;                                                      \
    }())

// Values a pointer argument points to, `count` of them.
template <typename T>
struct pointed {
    // Borrowed from the caller of the GL function and never freed here. It is read while the call
    // is being recorded, and the values are copied out as doubles, so a recorded call does not
    // depend on the caller's array staying alive.
    const T* values;
    // Number of elements, not bytes. It may come straight from the application, as `n` does in
    // glDeleteTextures, so it can be zero or negative; append then adds nothing.
    long count;
};
// Lets the argument lists of the macros mark a pointer as readable and say how far, with the
// element type deduced: `values_of(v, 3)` works for GLfloat, GLdouble and GLint alike, and for the
// non-const array of glGenTextures. A bare pointer in a recorded list does not compile, since
// neither overload of append accepts one, so each pointer is either given a count or left out.
template <typename T>
pointed<T> values_of(const T* values, long count) {
    // Nothing is read yet, only the pointer and the count are stored. That makes it harmless to
    // build this for a null pointer, which append handles later.
    return {values, count};
}

// Overload for a single argument. Enums, integers, booleans and floats all convert implicitly to
// double, which holds every 32-bit integer exactly. Values are not normalized: glColor3ub(255, 0,
// 0) is recorded as 255, 0, 0 while glColor3f(1, 0, 0) is recorded as 1, 0, 0. A float keeps its
// float precision, so 0.1f does not compare equal to the double 0.1.
void append(std::vector<double>& out, double value) { out.push_back(value); }
// Overload for a pointer with a count, chosen because `pointed` has no conversion to double. The
// elements are placed directly in the flat argument list, with no marker for where they begin or
// end, so a reader has to know the layout of each call.
template <typename T>
void append(std::vector<double>& out, pointed<T> p) {
    // A null array adds no values and no placeholder, so the recorded call is just shorter:
    // glLightfv with null parameters keeps only the light and the pname. gl_call::arg then gives
    // 0.0 for the missing positions. The null itself is still forwarded, so the real function
    // decides what to do with it.
    if (!p.values) return;
    // Reads exactly `count` elements, so the count must not exceed what the caller's array holds.
    // A signed index makes a negative count end the loop at once: glDeleteTextures with n = -1 is
    // recorded with the single value -1.
    for (long i = 0; i < p.count; ++i) out.push_back(static_cast<double>(p.values[i]));
}

// Turns the recorded list of a macro into the argument vector of a gl_call. The macros write
// `collect recorded`, where `recorded` carries its own parentheses, so (x, y, z) becomes the call
// collect(x, y, z) and () becomes collect(). The call sits behind the recording check, so no
// caller memory is read here when nobody is listening.
template <typename... Items>
std::vector<double> collect(Items... items) {
    // The comma fold below appends from left to right, which keeps the arguments in the order the
    // macro lists them. For glLightfv(GL_LIGHT0, GL_POSITION, p) with p = {1, 2, 3, 0}, the result
    // has 2 + 4 = 6 values: the light, the pname, then 1, 2, 3, 0. With no items the fold does
    // nothing and the vector stays empty, as for glEnd.
    std::vector<double> out;
    (append(out, items), ...);
    return out;
}

// How many values the fv forms read for each pname. Unlisted pnames are
// scalars: reading more than one would run past a single float.
long light_value_count(GLenum pname) {
    // The count sets the length of the recorded call as well as how much is read: with the light
    // and the pname in front, a colour gives 6 values, a spot direction 5 and a cutoff 3.
    switch (pname) {
        case GL_AMBIENT:
        case GL_DIFFUSE:
        case GL_SPECULAR:
        // A position is homogeneous, so its fourth value is w: 0 makes the light directional,
        // anything else gives it a place. Dropping it would make the two kinds look the same in a
        // recording.
        case GL_POSITION: return 4;
        // A direction has no w, so callers may pass an array of just three floats; reading a
        // fourth would run past its end.
        case GL_SPOT_DIRECTION: return 3;
        // Covers the spot exponent, the spot cutoff and the three attenuation factors. An invalid
        // pname also ends up here, so only one value is read before the driver gets to reject it.
        default: return 1;
    }
}
// Here the default is the other way round from the lights: the scalar is listed and an unlisted
// pname counts as four values. A pname that reads fewer than four has to get its own case, or
// append would read beyond the caller's array.
long material_value_count(GLenum pname) {
    switch (pname) {
        // A single exponent, often passed as the address of one float, so the default of four must
        // not apply to it.
        case GL_SHININESS: return 1;
        // One index each for the ambient, diffuse and specular colour, used in colour index mode.
        case GL_COLOR_INDEXES: return 3;
        // Ambient, diffuse, specular, emission, and ambient and diffuse together: each is one RGBA
        // colour. GL_AMBIENT_AND_DIFFUSE sets two properties but still reads only four values.
        default: return 4;
    }
}
// Only the fog colour is an array. Mode, density, start and end are one value each, and glFogfv
// takes even the mode as a float, so it is recorded as the number of its enum.
long fog_value_count(GLenum pname) { return pname == GL_FOG_COLOR ? 4 : 1; }
// The global ambient colour is RGBA. The local viewer and two-sided switches are single values, so
// glLightModelfv records 5 values for the colour and 2 for a switch.
long light_model_value_count(GLenum pname) { return pname == GL_LIGHT_MODEL_AMBIENT ? 4 : 1; }
// The environment colour is RGBA, while the environment mode is a single enum passed as a float.
// With the target and the pname in front, glTexEnvfv records 6 values or 3.
long tex_env_value_count(GLenum pname) { return pname == GL_TEXTURE_ENV_COLOR ? 4 : 1; }
// The border colour is RGBA; filters, wrap modes and the priority are one value each. Used by
// glTexParameterfv only, since the i and f forms take their parameter by value.
long tex_parameter_value_count(GLenum pname) {
    return pname == GL_TEXTURE_BORDER_COLOR ? 4 : 1;
}

// A 4 x 4 matrix, stored column by column as OpenGL reads it, so the translation of a recorded
// glMultMatrixf is in arguments 12, 13 and 14. gluUnProject uses this count twice: its window
// position, two matrices and viewport make 3 + 16 + 16 + 4 = 39 values, with the projection
// starting at argument 19.
constexpr long matrix_values = 16;
// The x, y, width and height of a viewport, as glGetIntegerv returns them for GL_VIEWPORT. In a
// recorded gluPickMatrix they follow the four pick values, at arguments 4 to 7; in gluUnProject
// they are the last four, at 35 to 38.
constexpr long viewport_values = 4;

}  // namespace

// Records, then forwards: GLU's own calls come after the GLU call.
#define ZT_INTERPOSE(ret, fn, params, recorded, forwarded)                \
    extern "C" ret GLAPIENTRY fn params {                                 \
        if (gl_recorder::recording()) gl_recorder::record(#fn, collect recorded); \
        return ZT_REAL(fn) forwarded;                                     \
    }

// Records, forwards, and keeps what the call returned.
#define ZT_INTERPOSE_RESULT(ret, fn, params, recorded, forwarded)         \
    extern "C" ret GLAPIENTRY fn params {                                 \
        const bool recording = gl_recorder::recording();                  \
        if (recording) gl_recorder::record(#fn, collect recorded);        \
        const ret result = ZT_REAL(fn) forwarded;                         \
        if (recording) gl_recorder::record_result(static_cast<double>(result)); \
        return result;                                                    \
    }

// Forwards first, then records: for calls whose recorded values are what
// the driver wrote (glGenTextures).
#define ZT_INTERPOSE_AFTER(fn, params, recorded, forwarded)               \
    extern "C" void GLAPIENTRY fn params {                                \
        ZT_REAL(fn) forwarded;                                            \
        if (gl_recorder::recording()) gl_recorder::record(#fn, collect recorded); \
    }

// --- primitives and vertex attributes ---
ZT_INTERPOSE(void, glBegin, (GLenum mode), (mode), (mode))
ZT_INTERPOSE(void, glEnd, (void), (), ())
ZT_INTERPOSE(void, glVertex2f, (GLfloat x, GLfloat y), (x, y), (x, y))
ZT_INTERPOSE(void, glVertex2fv, (const GLfloat* v), (values_of(v, 2)), (v))
ZT_INTERPOSE(void, glVertex2d, (GLdouble x, GLdouble y), (x, y), (x, y))
ZT_INTERPOSE(void, glVertex2i, (GLint x, GLint y), (x, y), (x, y))
ZT_INTERPOSE(void, glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), (x, y, z))
ZT_INTERPOSE(void, glVertex3fv, (const GLfloat* v), (values_of(v, 3)), (v))
ZT_INTERPOSE(void, glVertex3d, (GLdouble x, GLdouble y, GLdouble z), (x, y, z), (x, y, z))
ZT_INTERPOSE(void, glVertex3dv, (const GLdouble* v), (values_of(v, 3)), (v))
ZT_INTERPOSE(void, glNormal3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), (x, y, z))
ZT_INTERPOSE(void, glNormal3fv, (const GLfloat* v), (values_of(v, 3)), (v))
ZT_INTERPOSE(void, glNormal3d, (GLdouble x, GLdouble y, GLdouble z), (x, y, z), (x, y, z))
ZT_INTERPOSE(void, glNormal3dv, (const GLdouble* v), (values_of(v, 3)), (v))
ZT_INTERPOSE(void, glColor3f, (GLfloat r, GLfloat g, GLfloat b), (r, g, b), (r, g, b))
ZT_INTERPOSE(void, glColor3fv, (const GLfloat* v), (values_of(v, 3)), (v))
ZT_INTERPOSE(void, glColor3d, (GLdouble r, GLdouble g, GLdouble b), (r, g, b), (r, g, b))
ZT_INTERPOSE(void, glColor3ub, (GLubyte r, GLubyte g, GLubyte b), (r, g, b), (r, g, b))
ZT_INTERPOSE(void, glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a),
             (r, g, b, a))
ZT_INTERPOSE(void, glColor4fv, (const GLfloat* v), (values_of(v, 4)), (v))
ZT_INTERPOSE(void, glColor4ub, (GLubyte r, GLubyte g, GLubyte b, GLubyte a), (r, g, b, a),
             (r, g, b, a))
ZT_INTERPOSE(void, glTexCoord2f, (GLfloat s, GLfloat t), (s, t), (s, t))
ZT_INTERPOSE(void, glTexCoord2fv, (const GLfloat* v), (values_of(v, 2)), (v))
ZT_INTERPOSE(void, glTexCoord2d, (GLdouble s, GLdouble t), (s, t), (s, t))
ZT_INTERPOSE(void, glEdgeFlag, (GLboolean flag), (flag), (flag))
ZT_INTERPOSE(void, glRectf, (GLfloat x1, GLfloat y1, GLfloat x2, GLfloat y2),
             (x1, y1, x2, y2), (x1, y1, x2, y2))

// --- enables and fixed state ---
ZT_INTERPOSE(void, glEnable, (GLenum cap), (cap), (cap))
ZT_INTERPOSE(void, glDisable, (GLenum cap), (cap), (cap))
ZT_INTERPOSE_RESULT(GLboolean, glIsEnabled, (GLenum cap), (cap), (cap))
ZT_INTERPOSE(void, glShadeModel, (GLenum mode), (mode), (mode))
ZT_INTERPOSE(void, glFrontFace, (GLenum mode), (mode), (mode))
ZT_INTERPOSE(void, glCullFace, (GLenum mode), (mode), (mode))
ZT_INTERPOSE(void, glPolygonMode, (GLenum face, GLenum mode), (face, mode), (face, mode))
ZT_INTERPOSE(void, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor),
             (sfactor, dfactor))
ZT_INTERPOSE(void, glBlendFuncSeparate,
             (GLenum src_rgb, GLenum dst_rgb, GLenum src_alpha, GLenum dst_alpha),
             (src_rgb, dst_rgb, src_alpha, dst_alpha), (src_rgb, dst_rgb, src_alpha, dst_alpha))
ZT_INTERPOSE(void, glDepthFunc, (GLenum func), (func), (func))
ZT_INTERPOSE(void, glDepthMask, (GLboolean flag), (flag), (flag))
ZT_INTERPOSE(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a),
             (r, g, b, a), (r, g, b, a))
ZT_INTERPOSE(void, glAlphaFunc, (GLenum func, GLclampf ref), (func, ref), (func, ref))
ZT_INTERPOSE(void, glHint, (GLenum target, GLenum mode), (target, mode), (target, mode))
ZT_INTERPOSE(void, glPointSize, (GLfloat size), (size), (size))
ZT_INTERPOSE(void, glLineWidth, (GLfloat width), (width), (width))
ZT_INTERPOSE(void, glPushAttrib, (GLbitfield mask), (mask), (mask))
ZT_INTERPOSE(void, glPopAttrib, (void), (), ())
ZT_INTERPOSE(void, glPixelStorei, (GLenum pname, GLint param), (pname, param), (pname, param))

// --- matrices ---
ZT_INTERPOSE(void, glMatrixMode, (GLenum mode), (mode), (mode))
ZT_INTERPOSE(void, glLoadIdentity, (void), (), ())
ZT_INTERPOSE(void, glLoadMatrixf, (const GLfloat* m), (values_of(m, matrix_values)), (m))
ZT_INTERPOSE(void, glLoadMatrixd, (const GLdouble* m), (values_of(m, matrix_values)), (m))
ZT_INTERPOSE(void, glMultMatrixf, (const GLfloat* m), (values_of(m, matrix_values)), (m))
ZT_INTERPOSE(void, glMultMatrixd, (const GLdouble* m), (values_of(m, matrix_values)), (m))
ZT_INTERPOSE(void, glPushMatrix, (void), (), ())
ZT_INTERPOSE(void, glPopMatrix, (void), (), ())
ZT_INTERPOSE(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), (x, y, z))
ZT_INTERPOSE(void, glTranslated, (GLdouble x, GLdouble y, GLdouble z), (x, y, z), (x, y, z))
ZT_INTERPOSE(void, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), (x, y, z))
ZT_INTERPOSE(void, glScaled, (GLdouble x, GLdouble y, GLdouble z), (x, y, z), (x, y, z))
ZT_INTERPOSE(void, glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z),
             (angle, x, y, z), (angle, x, y, z))
ZT_INTERPOSE(void, glRotated, (GLdouble angle, GLdouble x, GLdouble y, GLdouble z),
             (angle, x, y, z), (angle, x, y, z))
ZT_INTERPOSE(void, glOrtho,
             (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_val,
              GLdouble far_val),
             (left, right, bottom, top, near_val, far_val),
             (left, right, bottom, top, near_val, far_val))
ZT_INTERPOSE(void, glFrustum,
             (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_val,
              GLdouble far_val),
             (left, right, bottom, top, near_val, far_val),
             (left, right, bottom, top, near_val, far_val))
ZT_INTERPOSE(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height),
             (x, y, width, height), (x, y, width, height))

// --- queries: the pname only ---
ZT_INTERPOSE(void, glGetFloatv, (GLenum pname, GLfloat* params), (pname), (pname, params))
ZT_INTERPOSE(void, glGetDoublev, (GLenum pname, GLdouble* params), (pname), (pname, params))
ZT_INTERPOSE(void, glGetIntegerv, (GLenum pname, GLint* params), (pname), (pname, params))
ZT_INTERPOSE(void, glGetBooleanv, (GLenum pname, GLboolean* params), (pname),
             (pname, params))
ZT_INTERPOSE_RESULT(GLenum, glGetError, (void), (), ())

// --- display lists ---
ZT_INTERPOSE_RESULT(GLuint, glGenLists, (GLsizei range), (range), (range))
ZT_INTERPOSE(void, glNewList, (GLuint list, GLenum mode), (list, mode), (list, mode))
ZT_INTERPOSE(void, glEndList, (void), (), ())
ZT_INTERPOSE(void, glCallList, (GLuint list), (list), (list))
ZT_INTERPOSE(void, glDeleteLists, (GLuint list, GLsizei range), (list, range), (list, range))
ZT_INTERPOSE_RESULT(GLboolean, glIsList, (GLuint list), (list), (list))

// --- lights and materials ---
ZT_INTERPOSE(void, glLightf, (GLenum light, GLenum pname, GLfloat param),
             (light, pname, param), (light, pname, param))
ZT_INTERPOSE(void, glLightfv, (GLenum light, GLenum pname, const GLfloat* params),
             (light, pname, values_of(params, light_value_count(pname))),
             (light, pname, params))
ZT_INTERPOSE(void, glLighti, (GLenum light, GLenum pname, GLint param), (light, pname, param),
             (light, pname, param))
ZT_INTERPOSE(void, glLightModeli, (GLenum pname, GLint param), (pname, param), (pname, param))
ZT_INTERPOSE(void, glLightModelf, (GLenum pname, GLfloat param), (pname, param),
             (pname, param))
ZT_INTERPOSE(void, glLightModelfv, (GLenum pname, const GLfloat* params),
             (pname, values_of(params, light_model_value_count(pname))), (pname, params))
ZT_INTERPOSE(void, glMaterialf, (GLenum face, GLenum pname, GLfloat param),
             (face, pname, param), (face, pname, param))
ZT_INTERPOSE(void, glMaterialfv, (GLenum face, GLenum pname, const GLfloat* params),
             (face, pname, values_of(params, material_value_count(pname))),
             (face, pname, params))
ZT_INTERPOSE(void, glMateriali, (GLenum face, GLenum pname, GLint param), (face, pname, param),
             (face, pname, param))
ZT_INTERPOSE(void, glColorMaterial, (GLenum face, GLenum mode), (face, mode), (face, mode))

// --- buffers and fog ---
ZT_INTERPOSE(void, glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a),
             (r, g, b, a), (r, g, b, a))
ZT_INTERPOSE(void, glClearDepth, (GLclampd depth), (depth), (depth))
ZT_INTERPOSE(void, glClear, (GLbitfield mask), (mask), (mask))
ZT_INTERPOSE(void, glFogf, (GLenum pname, GLfloat param), (pname, param), (pname, param))
ZT_INTERPOSE(void, glFogi, (GLenum pname, GLint param), (pname, param), (pname, param))
ZT_INTERPOSE(void, glFogfv, (GLenum pname, const GLfloat* params),
             (pname, values_of(params, fog_value_count(pname))), (pname, params))
ZT_INTERPOSE(void, glFinish, (void), (), ())
ZT_INTERPOSE(void, glFlush, (void), (), ())
ZT_INTERPOSE(void, glReadPixels,
             (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
              GLvoid* pixels),
             (x, y, width, height, format, type), (x, y, width, height, format, type, pixels))

// --- textures ---
ZT_INTERPOSE_AFTER(glGenTextures, (GLsizei n, GLuint* textures), (n, values_of(textures, n)),
                   (n, textures))
ZT_INTERPOSE(void, glBindTexture, (GLenum target, GLuint texture), (target, texture),
             (target, texture))
ZT_INTERPOSE(void, glDeleteTextures, (GLsizei n, const GLuint* textures),
             (n, values_of(textures, n)), (n, textures))
ZT_INTERPOSE_RESULT(GLboolean, glIsTexture, (GLuint texture), (texture), (texture))
ZT_INTERPOSE(void, glTexParameteri, (GLenum target, GLenum pname, GLint param),
             (target, pname, param), (target, pname, param))
ZT_INTERPOSE(void, glTexParameterf, (GLenum target, GLenum pname, GLfloat param),
             (target, pname, param), (target, pname, param))
ZT_INTERPOSE(void, glTexParameterfv, (GLenum target, GLenum pname, const GLfloat* params),
             (target, pname, values_of(params, tex_parameter_value_count(pname))),
             (target, pname, params))
ZT_INTERPOSE(void, glTexImage2D,
             (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
              GLint border, GLenum format, GLenum type, const GLvoid* pixels),
             (target, level, internalFormat, width, height, border, format, type),
             (target, level, internalFormat, width, height, border, format, type, pixels))
ZT_INTERPOSE(void, glTexEnvi, (GLenum target, GLenum pname, GLint param),
             (target, pname, param), (target, pname, param))
ZT_INTERPOSE(void, glTexEnvf, (GLenum target, GLenum pname, GLfloat param),
             (target, pname, param), (target, pname, param))
ZT_INTERPOSE(void, glTexEnvfv, (GLenum target, GLenum pname, const GLfloat* params),
             (target, pname, values_of(params, tex_env_value_count(pname))),
             (target, pname, params))

// --- selection ---
ZT_INTERPOSE(void, glSelectBuffer, (GLsizei size, GLuint* buffer), (size), (size, buffer))
ZT_INTERPOSE_RESULT(GLint, glRenderMode, (GLenum mode), (mode), (mode))
ZT_INTERPOSE(void, glInitNames, (void), (), ())
ZT_INTERPOSE(void, glPushName, (GLuint name), (name), (name))
ZT_INTERPOSE(void, glPopName, (void), (), ())
ZT_INTERPOSE(void, glLoadName, (GLuint name), (name), (name))

// --- GLU: viewing ---
ZT_INTERPOSE(void, gluPerspective,
             (GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar),
             (fovy, aspect, zNear, zFar), (fovy, aspect, zNear, zFar))
ZT_INTERPOSE(void, gluLookAt,
             (GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
              GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ),
             (eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ),
             (eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ))
ZT_INTERPOSE(void, gluOrtho2D, (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top),
             (left, right, bottom, top), (left, right, bottom, top))
ZT_INTERPOSE(void, gluPickMatrix,
             (GLdouble x, GLdouble y, GLdouble delX, GLdouble delY, GLint* viewport),
             (x, y, delX, delY, values_of(viewport, viewport_values)),
             (x, y, delX, delY, viewport))
ZT_INTERPOSE_RESULT(GLint, gluUnProject,
                    (GLdouble winX, GLdouble winY, GLdouble winZ, const GLdouble* model,
                     const GLdouble* proj, const GLint* view, GLdouble* objX, GLdouble* objY,
                     GLdouble* objZ),
                    (winX, winY, winZ, values_of(model, matrix_values),
                     values_of(proj, matrix_values), values_of(view, viewport_values)),
                    (winX, winY, winZ, model, proj, view, objX, objY, objZ))
ZT_INTERPOSE_RESULT(GLint, gluScaleImage,
                    (GLenum format, GLsizei wIn, GLsizei hIn, GLenum typeIn,
                     const void* dataIn, GLsizei wOut, GLsizei hOut, GLenum typeOut,
                     GLvoid* dataOut),
                    (format, wIn, hIn, typeIn, wOut, hOut, typeOut),
                    (format, wIn, hIn, typeIn, dataIn, wOut, hOut, typeOut, dataOut))
ZT_INTERPOSE(const GLubyte*, gluErrorString, (GLenum error), (error), (error))

// --- GLU: tessellator ---
ZT_INTERPOSE(GLUtesselator*, gluNewTess, (void), (), ())
ZT_INTERPOSE(void, gluDeleteTess, (GLUtesselator* tess), (), (tess))
ZT_INTERPOSE(void, gluTessCallback, (GLUtesselator* tess, GLenum which, _GLUfuncptr callback),
             (which), (tess, which, callback))
ZT_INTERPOSE(void, gluTessProperty, (GLUtesselator* tess, GLenum which, GLdouble data),
             (which, data), (tess, which, data))
ZT_INTERPOSE(void, gluTessNormal,
             (GLUtesselator* tess, GLdouble valueX, GLdouble valueY, GLdouble valueZ),
             (valueX, valueY, valueZ), (tess, valueX, valueY, valueZ))
ZT_INTERPOSE(void, gluTessBeginPolygon, (GLUtesselator* tess, GLvoid* data), (),
             (tess, data))
ZT_INTERPOSE(void, gluTessBeginContour, (GLUtesselator* tess), (), (tess))
ZT_INTERPOSE(void, gluTessVertex, (GLUtesselator* tess, GLdouble* location, GLvoid* data),
             (values_of(location, 3)), (tess, location, data))
ZT_INTERPOSE(void, gluTessEndContour, (GLUtesselator* tess), (), (tess))
ZT_INTERPOSE(void, gluTessEndPolygon, (GLUtesselator* tess), (), (tess))

// --- GLU: quadrics ---
ZT_INTERPOSE(GLUquadric*, gluNewQuadric, (void), (), ())
ZT_INTERPOSE(void, gluDeleteQuadric, (GLUquadric* quad), (), (quad))
ZT_INTERPOSE(void, gluQuadricDrawStyle, (GLUquadric* quad, GLenum draw), (draw), (quad, draw))
ZT_INTERPOSE(void, gluQuadricNormals, (GLUquadric* quad, GLenum normal), (normal),
             (quad, normal))
ZT_INTERPOSE(void, gluSphere, (GLUquadric* quad, GLdouble radius, GLint slices, GLint stacks),
             (radius, slices, stacks), (quad, radius, slices, stacks))
ZT_INTERPOSE(void, gluCylinder,
             (GLUquadric* quad, GLdouble base, GLdouble top, GLdouble height, GLint slices,
              GLint stacks),
             (base, top, height, slices, stacks), (quad, base, top, height, slices, stacks))
ZT_INTERPOSE(void, gluDisk,
             (GLUquadric* quad, GLdouble inner, GLdouble outer, GLint slices, GLint loops),
             (inner, outer, slices, loops), (quad, inner, outer, slices, loops))
