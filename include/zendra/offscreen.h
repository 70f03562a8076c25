// A world as an image, without a window: open a VRML97 or X3D world (a file
// or a text), render it at a size, from a view, at a world time, into RGBA
// pixels or an image file. The offscreen context (EGL, Mesa's software
// driver where there is no GPU) is made and kept by the world.
//
//     zendra::offscreen::world w = zendra::offscreen::world::open("part.wrl");
//     zendra::offscreen::options o;
//     o.width = 512;
//     o.height = 512;
//     o.view = "iso";
//     zendra::offscreen::picture p = w.render(o);      // p.rgba: top row first
//     w.render_to_file(o, "part.png");
//
// One world may be rendered many times: other views and later times reuse
// what is loaded and drawn. The world's clock starts at 0 when it is first
// rendered and runs forward to each time asked, as a viewer showing it since
// then would have run it; a render at an earlier time than the last one, or
// at another size or sample count, reads the world again from where it came
// from and starts its clock anew, so that every picture depends only on its
// options: rendering the same world with the same options gives the same
// pixels. A world without a Viewpoint is framed once, from the front, when
// its clock starts; its own view then stays put as it moves.
//
// Renders are taken one at a time in a process (the world clock is the
// process's); worlds may be used from any thread, one thread at a time each.
// Errors are exceptions: load_error carries the reader's located message
// ("file:line:column: error: ..."), render_error anything after loading.
#pragma once

#include "zendra/cxx_standard.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zendra::offscreen {

class load_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class render_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Four samples a pixel unless asked otherwise; 0 draws one sample a pixel.
constexpr unsigned int default_antialiasing = 4;

struct options {
    unsigned int width = 640;
    unsigned int height = 480;
    // Where the camera goes. Empty `view` and no `dir`: the bound Viewpoint
    // (or, without one, the world framed from the front). A named view
    // ("front", "back", "left", "right", "top", "bottom", "iso") or a
    // direction of one's own (`dir`, with `up` or the model's up) frames
    // the whole world tightly; `view_all` frames it along the bound view's
    // own direction. `z_up`: the model's up is +z (CAD files).
    std::string view;
    std::optional<std::array<float, 3>> dir;
    std::optional<std::array<float, 3>> up;
    bool z_up = false;
    bool view_all = false;
    // A Viewpoint to bind first: its DEF name, or its number in file order
    // from 0. Empty: the file's first.
    std::string viewpoint;
    // Seconds of world time since the world started.
    double time = 0.0;
    // Red, green, blue, alpha from 0 to 1 in place of the world's
    // Background; alpha 0 gives a transparent image. Nothing: the world's own.
    std::optional<std::array<float, 4>> background;
    unsigned int antialiasing = default_antialiasing;
    // On or off whatever the NavigationInfo says; nothing: as it says.
    std::optional<bool> headlight;
};

struct picture {
    unsigned int width = 0;
    unsigned int height = 0;
    // Samples a pixel the driver gave (fewer than asked where it offers fewer).
    unsigned int antialiasing = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, top row first
};

enum class image_format { png, jpeg };

class world {
public:
    // Reads a world file (VRML97, X3D, gzip-compressed or not); throws
    // load_error with the reader's located message when it cannot.
    static world open(const std::string& path);
    // Reads a world from text; `name` is used in messages and as the base
    // for its relative urls.
    static world from_string(const std::string& text, const std::string& name = "world.wrl");

    world(world&&) noexcept;
    world& operator=(world&&) noexcept;
    ~world();

    // What the reader and the first renders had to say, one located line each.
    const std::vector<std::string>& warnings() const;

    // Throws render_error when no offscreen context can be made, the
    // viewpoint asked for does not exist or the options are unusable (a
    // view word not known, `dir` parallel to `up`, a size of 0).
    picture render(const options& o);
    // The picture encoded: PNG (RGBA where the background is transparent,
    // else RGB) or JPEG at `quality` from 1 to 100.
    std::vector<std::uint8_t> render_image(const options& o, image_format format = image_format::png,
                                           int quality = 90);
    // The same written to `path`, its format from its extension (.png,
    // .jpg, .jpeg; PNG otherwise), through a temporary file renamed into
    // place, so that no half-written image ever carries the name.
    void render_to_file(const options& o, const std::string& path, int quality = 90);

private:
    struct impl;
    explicit world(std::unique_ptr<impl> p);
    std::unique_ptr<impl> p_;
};

// One picture of the world in a file, loaded and rendered once.
picture render(const std::string& path, const options& o = options());

}  // namespace zendra::offscreen
