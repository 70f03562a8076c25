// zendra-soak [FRAMES] [--memory-bound KIB] [--bounding-spheres]:
// draws FRAMES frames (10 000 by default) of a scene
// whose geometry and texture change every few frames, with a pick pass
// (pointer motion, presses and releases over a sensitive shape) after each
// frame and a key command every few frames, on an offscreen context. At
// the end the display lists and texture objects alive must be exactly the
// ones the scene holds, the program's own heap and resident memory (less
// what the driver's heap grew by) must not have grown past a small bound
// since the warm-up, and OpenGL must have reported no error. Prints
// the figures; exits 1 when they are not flat, 2 when it cannot run.
//
// --bounding-spheres adds the bounding-sphere toggle to the key commands.
// Mesa 22.3's software driver leaks in selection mode for every quad strip drawn at
// once (a bare loop of gluSphere under GL_SELECT grows the heap by about
// 12 bytes a sphere), and the bounding spheres are drawn at once in every
// pick pass: resident memory then grows by over 100 MiB in 10 000 frames.
//
// --memory-bound sets the growth allowed after the warm-up (8 MiB by
// default). The driver's own heap is reported, not bounded: Mesa keeps
// some of it for every newly compiled list a selection pass draws.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "core/gl.h"
#include "headless/offscreen_viewer.h"
#include "zendra/browser.h"
#include "zendra/scene_builder.h"

namespace {

using namespace zendra;

constexpr unsigned int window_side = 64;
constexpr long default_frames = 10000;
constexpr int frames_per_change = 3;      // geometry is rebuilt this often
constexpr int frames_per_texture = 7;     // and the texture this often
constexpr int frames_per_key = 5;
// Memory is measured from here on: the driver's caches, the host's node
// data and the allocator's pools have reached most of their size by then.
// The software rasteriser keeps growing its own mappings slowly as lists
// are compiled and deleted (it does so for a loop of bare glNewList calls
// too, about 2 MiB over 10 000 frames), hence the bound.
constexpr long warm_up_frames = 1000;
constexpr long default_growth_kib = 8L << 10;
// AddressSanitizer holds freed memory in quarantine, so resident memory
// says nothing about leaks there (its leak check at exit does instead).
#if defined(__SANITIZE_ADDRESS__)
#define ZENDRA_SOAK_COUNTS_NEW 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZENDRA_SOAK_COUNTS_NEW 0
#endif
#endif
#ifndef ZENDRA_SOAK_COUNTS_NEW
#define ZENDRA_SOAK_COUNTS_NEW 1
#endif
constexpr bool memory_is_checked = ZENDRA_SOAK_COUNTS_NEW;
// The heap the program's own code holds: every operator new and delete
// (ours, the standard library's, and any C++ the driver runs), counted
// apart from the driver's C heap. Mesa 22.3 keeps about 3 KiB a frame of
// its C heap here (zendra-soak-gl makes the same calls without us and
// shows it: it keeps what a selection pass draws from a newly compiled
// list, and nothing without selection or without recompiling), so the
// bound applies to this heap and to resident memory less that share.
std::atomic<long> cpp_heap_live{0};

// Every geometry node holds one list, the background one more, and the
// viewer two that its spheres share; the pixel texture is the one texture
// object.
constexpr long geometry_nodes = 7;
constexpr long background_lists = 1;
constexpr long shared_sphere_lists = 2;
constexpr long expected_lists = geometry_nodes + background_lists + shared_sphere_lists;
// The walk may also hold one list for each run of unchanged children it
// compiled: at most one for the top level and one for each of the four groups.
constexpr long run_lists = 5;
constexpr long expected_textures = 1;

// Key commands: the display toggles, viewpoint cycling and navigation.
constexpr int key_commands[] = {
    'w', 'l', 't', 'b', gl::viewer::key_page_down, 'w', ',', gl::viewer::key_left,
    'l', gl::viewer::key_up, 't', 'a', gl::viewer::key_page_up, 'b', '.', 'Z',
    gl::viewer::key_down, gl::viewer::key_right, 'z', 'A', 'r', gl::viewer::key_home,
};
constexpr int bounding_sphere_key = 'd';

// The offscreen viewer without the hooks' records, which would grow.
class soak_viewer : public headless::offscreen_viewer {
public:
    using offscreen_viewer::offscreen_viewer;
    void request_redraw() override {}
    void change_cursor(cursor_style) override {}
    void schedule_update(double) override {}
};

long resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

long live_lists(long highest) {
    long n = 0;
    for (long name = 1; name <= highest; ++name)
        if (glIsList(static_cast<GLuint>(name))) ++n;
    return n;
}

long live_textures(long highest) {
    long n = 0;
    for (long name = 1; name <= highest; ++name)
        if (glIsTexture(static_cast<GLuint>(name))) ++n;
    return n;
}

long drain_errors() {
    long n = 0;
    while (glGetError() != GL_NO_ERROR) ++n;
    return n;
}

// The nodes the soak changes, and the scene that holds them.
struct soak_scene {
    std::shared_ptr<scene> world;
    node_ptr face_coords;
    node_ptr grid;
    node_ptr extrusion;
    node_ptr lines_coords;
    node_ptr points_coords;
    node_ptr sphere;
    node_ptr texture;
};

std::vector<vec3f> wavy_square(int frame) {
    const float lift = 0.25f * std::sin(0.1f * static_cast<float>(frame));
    return {vec3f(-1, -1, 0), vec3f(1, -1, 0), vec3f(1, 1, lift), vec3f(-1, 1, -lift),
            vec3f(0, 0, 1 + lift), vec3f(0.3f, -0.5f, 0.2f)};
}

std::vector<float> grid_heights(int frame) {
    std::vector<float> h(16);
    for (std::size_t i = 0; i < h.size(); ++i)
        h[i] = 0.2f * std::sin(0.3f * static_cast<float>(i + frame));
    return h;
}

std::vector<vec3f> spine(int frame) {
    const float bend = 0.3f * std::cos(0.05f * static_cast<float>(frame));
    return {vec3f(0, 0, 0), vec3f(bend, 1, 0), vec3f(0, 2, bend)};
}

image checker(int frame) {
    constexpr std::size_t side = 4;
    constexpr std::size_t components = 3;
    std::vector<unsigned char> px(side * side * components);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<unsigned char>((i * 37 + static_cast<std::size_t>(frame) * 11) & 0xFF);
    return image(side, side, components, std::move(px));
}

soak_scene make_soak_scene() {
    using namespace zendra::build;
    soak_scene s;
    s.face_coords = make_coordinate(wavy_square(0));
    auto faces = make_indexed_face_set(
        s.face_coords, {0, 1, 2, 3, -1, 0, 1, 4, -1, 1, 2, 4, -1, 5, 2, 3, 0, -1},
        make_color({color(1, 0, 0), color(0, 1, 0), color(0, 0, 1)}));
    // Non-convex faces and the extrusion's caps go through the tessellator.
    with(faces, {{"convex", false}, {"colorPerVertex", false}});

    s.grid = make("ElevationGrid", {{"xDimension", std::int32_t(4)},
                                     {"zDimension", std::int32_t(4)},
                                     {"xSpacing", 0.5f},
                                     {"zSpacing", 0.5f},
                                     {"height", grid_heights(0)}});
    s.extrusion = make("Extrusion", {{"spine", spine(0)},
                                      {"crossSection", std::vector<vec2f>{
                                           vec2f(1, 1), vec2f(1, -1), vec2f(-1, -1),
                                           vec2f(-1, 1), vec2f(1, 1)}},
                                      {"scale", std::vector<vec2f>{vec2f(0.3f, 0.3f)}}});
    s.lines_coords = make_coordinate({vec3f(0, 0, 0), vec3f(1, 1, 0), vec3f(1, 0, 1)});
    s.points_coords = make_coordinate({vec3f(0, 0, 0), vec3f(0.5f, 0.5f, 0)});
    s.sphere = make_sphere(0.5f);
    s.texture = make_pixel_texture(checker(0));

    auto plain = [] { return make_appearance(make_material(color(0.8f, 0.7f, 0.2f))); };
    auto textured = make_appearance(make_material(color(1, 1, 1)), s.texture);

    std::vector<node_ptr> roots = {
        make_viewpoint(vec3f(0, 0, 8), rotation(), 0.785398f, "front"),
        make_viewpoint(vec3f(6, 1, 6), rotation(0, 1, 0, 0.785398f), 0.785398f, "corner"),
        make_navigation_info(),
        make_background({color(0.1f, 0.1f, 0.3f), color(0.4f, 0.5f, 0.9f)}, {1.2f}),
        make_directional_light(vec3f(0, -1, -1)),
        make_point_light(vec3f(2, 2, 2)),
        // The sensitive shape sits in the middle of the front view, so the
        // pick passes hit it.
        make_group({make_touch_sensor(), make_shape(textured, faces)}),
        make_transform(vec3f(-2.5f, 0, 0), rotation(), vec3f(1, 1, 1),
                       {make_shape(plain(), s.grid), make_shape(plain(), make_box())}),
        make_transform(vec3f(2.5f, -1, 0), rotation(), vec3f(1, 1, 1),
                       {make_shape(plain(), s.extrusion), make_shape(plain(), s.sphere)}),
        make_transform(vec3f(0, 2, 0), rotation(), vec3f(1, 1, 1),
                       {make_shape(plain(), make_indexed_line_set(s.lines_coords, {0, 1, 2, -1})),
                        make_shape(plain(), make_point_set(s.points_coords))}),
    };
    s.world = make_scene(std::move(roots));
    return s;
}

void change_geometry(soak_scene& s, int frame) {
    s.face_coords->set("point", wavy_square(frame));
    s.grid->set("height", grid_heights(frame));
    s.extrusion->set("spine", spine(frame));
    s.lines_coords->set("point", std::vector<vec3f>{vec3f(0, 0, 0),
                                                    vec3f(1, std::sin(0.1f * frame), 0),
                                                    vec3f(1, 0, 1)});
    s.sphere->set("radius", 0.4f + 0.1f * std::fabs(std::sin(0.2f * frame)));
}

// One pick pass's events: motion across the window, with a click on the
// sensitive shape every other frame and a drag while it is held.
// Returns how many events it gave.
int pick_events(gl::viewer& v, long frame) {
    constexpr int centre = static_cast<int>(window_side / 2);
    const int x = static_cast<int>(frame % window_side);
    const int y = static_cast<int>((frame * 7) % window_side);
    gl::viewer::event_info move{gl::viewer::mouse_move, 0, x, y};
    v.input(&move);
    if (frame % 2 == 0) {
        gl::viewer::event_info press{gl::viewer::button_press, 0, centre, centre};
        gl::viewer::event_info drag{gl::viewer::mouse_drag, 0, centre + 1, centre + 2};
        gl::viewer::event_info release{gl::viewer::button_release, 0, centre + 1, centre + 2};
        v.input(&press);
        v.input(&drag);
        v.input(&release);
        return 4;
    }
    return 1;
}

// What the C++ heap holds, apart from what the driver has mapped itself.
long heap_bytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>(m.uordblks + m.hblkhd);
}

// Binds the first viewpoint and undoes its navigation, through the key
// commands, and lets the browser take the binding in.
void show_whole_scene(gl::viewer& v, browser& b) {
    const auto press = [&v](int key) {
        gl::viewer::event_info e{gl::viewer::key_press, key, 0, 0};
        v.input(&e);
        v.update(browser::current_time());
    };
    for (std::size_t i = 0; i < b.viewpoints().size(); ++i) {
        if (&b.active_viewpoint() == b.viewpoints().front()) break;
        press(gl::viewer::key_page_up);
    }
    press(gl::viewer::key_home);
}

struct figures {
    long lists = 0;
    long textures = 0;
    long resident = 0;
    long heap = 0;
    long cpp_heap = 0;
};

figures measure(long highest_name) {
    return {live_lists(highest_name), live_textures(highest_name), resident_bytes(), heap_bytes(),
            cpp_heap_live.load()};
}

struct options {
    long frames = default_frames;
    long memory_bound_kib = default_growth_kib;
    bool bounding_spheres = false;
};

int run(const options& o) {
    const long frames = o.frames;
    const long allowed_growth_bytes = o.memory_bound_kib * 1024;
    std::vector<int> keys(std::begin(key_commands), std::end(key_commands));
    if (o.bounding_spheres) keys.insert(keys.begin() + keys.size() / 2, bounding_sphere_key);

    soak_viewer v(window_side, window_side);
    soak_scene s = make_soak_scene();
    browser b;
    b.on_diagnostic({});
    b.attach(&v);
    b.set_scene(s.world);

    // Every name ever handed out is below this: at most one new list per
    // geometry node and frame, plus the first frame's.
    const long highest_name =
        (frames + 2) * (expected_lists + run_lists + expected_textures) + 64;
    long gl_errors = 0;
    figures warm{};
    std::size_t key = 0;
    long pointer_events = 0;

    for (long frame = 0; frame < frames; ++frame) {
        if (frame > 0 && frame % frames_per_change == 0) change_geometry(s, static_cast<int>(frame));
        if (frame > 0 && frame % frames_per_texture == 0) s.texture->set("image", checker(static_cast<int>(frame)));
        v.redraw();
        pointer_events += pick_events(v, frame);
        if (frame % frames_per_key == 0) {
            gl::viewer::event_info e{gl::viewer::key_press, keys[key++ % keys.size()], 0, 0};
            v.input(&e);
        }
        // update drains the error queue; look at it first.
        gl_errors += drain_errors();
        // The pick passes stamp their events with the browser's clock, so
        // the frames' updates run on it too.
        v.update(browser::current_time());
        if (frame + 1 == std::min(warm_up_frames, frames)) warm = measure(highest_name);
    }
    // A last frame with every toggle as it is, from the first viewpoint
    // with its navigation undone, so every shape is drawn and the scene's
    // lists and texture are all current. Navigation is kept per viewpoint,
    // and the key cycle resets only the front one's: the corner view
    // wanders a little further each cycle until, after some 1 600 frames,
    // it shows nothing of the scene for the part of each cycle that it is
    // bound. A shape out of view is not drawn, and a texture whose image
    // changed meanwhile is freed and made again only when its shape next
    // shows, so a run ending there would rightly find no texture object.
    show_whole_scene(v, b);
    v.redraw();
    gl_errors += drain_errors();
    const figures end = measure(highest_name);
    // The next free name shows how much was compiled on the way.
    const GLuint next_list = glGenLists(1);
    glDeleteLists(next_list, 1);

    const long cpp_growth = end.cpp_heap - warm.cpp_heap;
    // What the heap grew by outside operator new is the driver's.
    const long driver_growth = std::max(0L, (end.heap - warm.heap) - cpp_growth);
    const long growth = end.resident - warm.resident - driver_growth;
    std::printf("frames %ld, pointer events %ld, key commands %zu\n", frames, pointer_events, key);
    b.set_scene(nullptr);
    const long left_behind = live_lists(highest_name);
    std::printf("display lists: %ld after warm-up, %ld at the end, %ld to %ld held by the scene"
                " (next free name %u), %ld left with no scene\n",
                warm.lists, end.lists, expected_lists, expected_lists + run_lists, next_list,
                left_behind);
    std::printf("texture objects: %ld after warm-up, %ld at the end, %ld held by the scene\n",
                warm.textures, end.textures, expected_textures);
    std::printf("heap in use: %ld KiB after warm-up, %ld KiB at the end (%+ld KiB)\n",
                warm.heap >> 10, end.heap >> 10, (end.heap - warm.heap) / 1024);
    std::printf("  of it through operator new (ours): %ld KiB after warm-up, %ld KiB at the end"
                " (%+ld KiB, bound %ld KiB)\n",
                warm.cpp_heap >> 10, end.cpp_heap >> 10, cpp_growth / 1024, allowed_growth_bytes >> 10);
    std::printf("  of it kept by the driver: %+ld KiB (%.0f bytes a frame)\n", driver_growth / 1024,
                static_cast<double>(driver_growth) / static_cast<double>(std::max(1L, frames - warm_up_frames)));
    std::printf("resident memory: %ld KiB after warm-up, %ld KiB at the end (%+ld KiB less the driver's"
                " heap, bound %ld KiB%s)\n",
                warm.resident >> 10, end.resident >> 10, growth / 1024, allowed_growth_bytes >> 10,
                memory_is_checked ? "" : ", not checked under AddressSanitizer");
    std::printf("OpenGL errors: %ld\n", gl_errors);

    const bool flat = end.lists >= expected_lists && end.lists <= expected_lists + run_lists &&
                      left_behind == shared_sphere_lists && end.textures == expected_textures &&
                      ((growth <= allowed_growth_bytes && cpp_growth <= allowed_growth_bytes) ||
                       !memory_is_checked) &&
                      gl_errors == 0;
    std::printf("%s\n", flat ? "flat" : "NOT FLAT");
    return flat ? 0 : 1;
}

}  // namespace

// The counting operator new and delete (not under AddressSanitizer, which
// has its own and whose figures mean nothing here anyway). The aligned
// forms are left to the library: they neither come here nor leave here.
#if ZENDRA_SOAK_COUNTS_NEW
void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    cpp_heap_live.fetch_add(static_cast<long>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
    if (!p) return;
    cpp_heap_live.fetch_sub(static_cast<long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
#endif

namespace {

// A whole positive number, or 0.
long positive(const char* text) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    return *text != '\0' && *end == '\0' && n >= 1 ? n : 0;
}

}  // namespace

int main(int argc, char** argv) {
    options o;
    bool have_frames = false;
    bool bad = false;
    for (int i = 1; i < argc && !bad; ++i) {
        const std::string arg = argv[i];
        if (arg == "--bounding-spheres") {
            o.bounding_spheres = true;
        } else if (arg == "--memory-bound") {
            o.memory_bound_kib = i + 1 < argc ? positive(argv[++i]) : 0;
            bad = o.memory_bound_kib == 0;
        } else if (!have_frames && positive(argv[i]) > 0) {
            o.frames = positive(argv[i]);
            have_frames = true;
        } else {
            bad = true;
        }
    }
    if (bad) {
        std::fprintf(stderr,
                     "usage: %s [FRAMES] [--memory-bound KIB] [--bounding-spheres]\n",
                     argv[0]);
        return 2;
    }
    try {
        return run(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zendra-soak: %s\n", e.what());
        return 2;
    }
}
