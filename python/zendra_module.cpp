// The Python module `zendra`: worlds rendered offscreen into numpy arrays
// and image files, over the installed offscreen API. The GIL is released
// while a world is read or drawn, so other Python threads run meanwhile.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <variant>

#include "zendra/offscreen.h"

namespace py = pybind11;
namespace off = zendra::offscreen;

namespace {

using size_type = std::pair<unsigned int, unsigned int>;
using vec3 = std::array<float, 3>;
// None, "transparent", (r, g, b) or (r, g, b, a), each from 0 to 1.
using background_type = std::optional<std::variant<std::string, std::vector<float>>>;

// Turns the Python keywords into options and checks only the form of the background; a size of 0,
// an unknown view word or a missing viewpoint passes through and comes back from the render as
// render_error. A negative size or a dir without exactly three numbers never gets here, since
// pybind11 cannot convert it and raises TypeError.
off::options make_options(size_type size, std::optional<std::string> view, double time,
                          background_type background, unsigned int aa,
                          std::optional<std::string> viewpoint, std::optional<vec3> dir,
                          std::optional<vec3> up, bool z_up, bool view_all,
                          std::optional<bool> headlight) {
    off::options o;
    o.width = size.first;
    o.height = size.second;
    // None and an empty string mean the same here: no named view, so the bound Viewpoint is used
    // unless dir is given.
    o.view = view.value_or("");
    o.time = time;
    o.antialiasing = aa;
    // A viewpoint's number must come as text, "2" and not 2, because the parameter is a string and
    // pybind11 does not convert an int to one.
    o.viewpoint = viewpoint.value_or("");
    o.dir = dir;
    o.up = up;
    o.z_up = z_up;
    o.view_all = view_all;
    o.headlight = headlight;
    // With None, o.background stays unset and the world's own Background is drawn.
    if (background) {
        if (const auto* word = std::get_if<std::string>(&*background)) {
            if (*word != "transparent")
                throw py::value_error("background: 'transparent' or (r, g, b[, a]), not '" + *word + "'");
            o.background = std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f};
        } else {
            const auto& c = std::get<std::vector<float>>(*background);
            // The length is checked before c[2] and c[3] are read. Three numbers get alpha 1, so
            // (1, 0.5, 0) becomes {1, 0.5, 0, 1}, an opaque colour.
            if (c.size() != 3 && c.size() != 4)
                throw py::value_error("background: (r, g, b) or (r, g, b, a), each from 0 to 1");
            o.background = std::array<float, 4>{c[0], c[1], c[2], c.size() == 4 ? c[3] : 1.0f};
        }
    }
    return o;
}

// Hands the pixels to numpy without copying them: the vector moves to the heap and a capsule, set
// as the array's base, deletes it once no array or view refers to it. It creates Python objects,
// so the caller must hold the GIL.
py::array_t<std::uint8_t> as_array(off::picture&& p) {
    auto* kept = new std::vector<std::uint8_t>(std::move(p.rgba));
    py::capsule owner(kept, [](void* v) { delete static_cast<std::vector<std::uint8_t>*>(v); });
    // The sizes become signed, as numpy's shape and strides are. A 640 by 480 picture gets shape
    // (480, 640, 4) and strides (2560, 4, 1), so channel c of the pixel at row y, column x lies at
    // byte y * 2560 + x * 4 + c.
    const py::ssize_t h = p.height, w = p.width;
    return py::array_t<std::uint8_t>({h, w, py::ssize_t(4)}, {w * 4, py::ssize_t(4), py::ssize_t(1)},
                                     kept->data(), owner);
}

// The keyword arguments every render takes, in one place.
#define ZENDRA_RENDER_ARGS                                                                   \
    py::arg("size") = size_type(640, 480), py::arg("view") = py::none(),      \
        py::arg("time") = 0.0, py::arg("background") = py::none(),                          \
        py::arg("aa") = off::default_antialiasing, py::arg("viewpoint") = py::none(),       \
        py::arg("dir") = py::none(), py::arg("up") = py::none(), py::arg("z_up") = false,   \
        py::arg("view_all") = false, py::arg("headlight") = py::none()

// The order must match ZENDRA_RENDER_ARGS, because pybind11 pairs names with parameters by
// position; swapping two of one type, such as dir and up, would still compile.
#define ZENDRA_RENDER_PARAMS                                                                  \
    size_type size, std::optional<std::string> view, double time, background_type background, \
        unsigned int aa, std::optional<std::string> viewpoint, std::optional<vec3> dir,       \
        std::optional<vec3> up, bool z_up, bool view_all, std::optional<bool> headlight

// Picks up the parameters by name, so it works only inside a lambda declared with
// ZENDRA_RENDER_PARAMS.
#define ZENDRA_RENDER_OPTIONS \
    make_options(size, view, time, background, aa, viewpoint, dir, up, z_up, view_all, headlight)

}  // namespace

PYBIND11_MODULE(zendra, m) {
    m.doc() =
        "VRML97 and X3D worlds rendered offscreen (OpenGL through EGL) into numpy arrays and "
        "image files.";
    // Without these registrations both errors would reach Python as plain RuntimeError, the
    // translation of their std::runtime_error base.
    auto load_error = py::register_exception<off::load_error>(m, "LoadError");
    py::register_exception<off::render_error>(m, "RenderError");
    load_error.doc() = "The world cannot be read; the message is 'file:line:column: error: ...'.";

    py::class_<off::world>(m, "World",
                           "A world read once and rendered at any size, view and time.")
        .def(py::init([](const std::string& path) {
                 // The path is already a C++ string, so no Python object is touched while
                 // unlocked. If open throws, unwinding takes the GIL back before pybind11 builds
                 // the Python exception.
                 py::gil_scoped_release unlocked;
                 return off::world::open(path);
             }),
             py::arg("path"), "Reads a world file (VRML97 or X3D, gzip-compressed or not).")
        .def_static(
            "from_string",
            [](const std::string& text, const std::string& name) {
                py::gil_scoped_release unlocked;
                return off::world::from_string(text, name);
            },
            py::arg("text"), py::arg("name") = "world.wrl",
            "Reads a world from text; name is used in messages and for relative urls.")
        .def_property_readonly("warnings", &off::world::warnings,
                               "What reading and rendering had to say, one located line each.")
        .def(
            "render",
            [](off::world& w, ZENDRA_RENDER_PARAMS) {
                const off::options o = ZENDRA_RENDER_OPTIONS;
                // Declared outside the inner block so that the picture outlives the unlocked
                // stretch and as_array runs with the GIL held again.
                off::picture p;
                {
                    py::gil_scoped_release unlocked;
                    p = w.render(o);
                }
                return as_array(std::move(p));
            },
            ZENDRA_RENDER_ARGS,
            "The picture as a numpy.uint8 array of shape (height, width, 4), RGBA, top row first.")
        .def(
            "render_png",
            [](off::world& w, ZENDRA_RENDER_PARAMS) {
                const off::options o = ZENDRA_RENDER_OPTIONS;
                std::vector<std::uint8_t> bytes;
                {
                    py::gil_scoped_release unlocked;
                    bytes = w.render_image(o, off::image_format::png);
                }
                // Unlike as_array, this copies: a Python bytes object owns its storage, and the
                // vector is freed on return.
                return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            },
            ZENDRA_RENDER_ARGS, "The picture as the bytes of a PNG file, as zendra-render writes it.")
        .def(
            "save",
            [](off::world& w, const std::string& path, int quality, ZENDRA_RENDER_PARAMS) {
                const off::options o = ZENDRA_RENDER_OPTIONS;
                // No inner block is needed here, since nothing is returned and no Python object is
                // made after the write.
                py::gil_scoped_release unlocked;
                w.render_to_file(o, path, quality);
            },
            py::arg("path"), py::arg("quality") = 90, ZENDRA_RENDER_ARGS,
            "Writes the picture to path (.png, .jpg or .jpeg), whole or not at all.");

    // Loads the file anew on each call; for several views or times of one world, World keeps what
    // is loaded.
    m.def(
        "render",
        [](const std::string& path, ZENDRA_RENDER_PARAMS) {
            const off::options o = ZENDRA_RENDER_OPTIONS;
            off::picture p;
            {
                py::gil_scoped_release unlocked;
                p = off::render(path, o);
            }
            return as_array(std::move(p));
        },
        py::arg("path"), ZENDRA_RENDER_ARGS,
        "Reads the world at path and renders it once: a numpy.uint8 array of shape (h, w, 4).");
    m.attr("default_antialiasing") = off::default_antialiasing;
}
