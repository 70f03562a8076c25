// Records the OpenGL calls that reach the driver while a recorder is alive.
// The GL entry points are interposed in the test executable and forward to
// the real driver, so the calls are also really executed.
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
struct gl_call {
    std::string name;
    std::vector<double> args;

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

    std::size_t count(std::string_view name) const;
    std::vector<gl_call> named(std::string_view name) const;
    std::vector<std::string> names() const;
    // Vertices (glVertex*) between each glBegin and glEnd, one entry per
    // primitive: its mode and its vertex positions (x, y, z each).
    struct primitive {
        int mode;
        std::vector<std::vector<double>> vertices;
    };
    std::vector<primitive> primitives() const;
};

}  // namespace zendra::test
