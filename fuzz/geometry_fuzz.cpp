// Arbitrary masks, arrays and index values for the geometry operations that
// take arrays, on a real offscreen context. Each input makes one call, in a
// drawn frame or in the selection pass; whatever it made is deleted again
// afterwards, so that what the process keeps is only the driver's (Mesa
// keeps blocks of its own for such calls even past the context, which is
// why fuzz/run runs this target in fork mode).
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "core/gl.h"
#include "headless/offscreen_viewer.h"
#include "zendra/browser.h"

namespace {

using zendra::color;
using zendra::image;
using zendra::rotation;
using zendra::vec2f;
using zendra::vec3f;

constexpr int viewer_side = 32;
constexpr int selection_buffer_size = 512;
// The driver keeps a few KiB for every list replayed in selection mode,
// even past the context, so only one input in this many is replayed there:
// a ten-minute run then stays well inside libFuzzer's memory limit.
constexpr std::size_t selection_replay_odds = 1024;
constexpr std::size_t max_array = 48;
constexpr std::size_t max_image_side = 40;
constexpr std::size_t max_components = 5;  // one past the largest valid count

// Values that upset arithmetic: FLT_MAX doubled becomes infinity, every ordered comparison with
// NaN is false, and FLT_TRUE_MIN is denormal. An input that has run out picks the first entry,
// 0.0f.
constexpr float float_values[] = {
    0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 1e-30f, -1e30f, FLT_MAX, -FLT_MAX, FLT_MIN,
    FLT_TRUE_MIN, std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
    3.14159265f,
};

// Near the limits, small sums overflow: the maximum plus 1, or the entry just below it plus 2, no
// longer fits 32 bits, and the minimum cannot be negated.
constexpr std::int32_t index_values[] = {
    -1, 0, 1, 2, 3, -2, std::numeric_limits<std::int32_t>::max(),
    std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max() - 1,
    1 << 16, -(1 << 16),
};

// Draws from the input: mostly values near the arrays' sizes, often the
// values that break arithmetic.
class input_reader {
public:
    // The provider keeps a pointer to the bytes, not a copy, so a reader must not outlive the
    // input it was made for. Once the bytes run out each draw yields its lowest value: flags are
    // false and counts 0.
    input_reader(const std::uint8_t* data, std::size_t size) : in_(data, size) {}

    bool flag() { return in_.ConsumeBool(); }
    unsigned int mask() { return in_.ConsumeIntegral<unsigned int>(); }
    std::size_t count(std::size_t most) { return in_.ConsumeIntegralInRange<std::size_t>(0, most); }

    // One draw in four, if the bytes are evenly spread, takes a special value; the rest stay
    // within -4 to 4, where the geometry is ordinary enough to get past early checks.
    float number() {
        if (in_.ConsumeIntegralInRange(0, 3) == 0) return in_.PickValueInArray(float_values);
        return in_.ConsumeFloatingPointInRange(-4.0f, 4.0f);
    }

    // The usual range reaches past both ends: for an array of 4 it is -1 to 5, of which 0 to 3 are
    // valid, -1 is the separator and 4 and 5 are out of bounds. An empty array still gets -1 to 1.
    std::int32_t index(std::size_t array_size) {
        if (in_.ConsumeIntegralInRange(0, 5) == 0) return in_.PickValueInArray(index_values);
        return in_.ConsumeIntegralInRange<std::int32_t>(-1, static_cast<std::int32_t>(array_size) + 1);
    }

    std::vector<float> floats() {
        std::vector<float> v(count(max_array));
        for (float& f : v) f = number();
        return v;
    }
    std::vector<vec2f> vec2s() {
        std::vector<vec2f> v(count(max_array));
        for (vec2f& p : v) p = vec2f(number(), number());
        return v;
    }
    std::vector<vec3f> vec3s() {
        std::vector<vec3f> v(count(max_array));
        for (vec3f& p : v) p = vec3f(number(), number(), number());
        return v;
    }
    std::vector<color> colors() {
        std::vector<color> v(count(max_array));
        for (color& c : v) c = color(number(), number(), number());
        return v;
    }
    std::vector<rotation> rotations() {
        std::vector<rotation> v(count(max_array));
        for (rotation& r : v) r = rotation(number(), number(), number(), number());
        return v;
    }
    // Indices into an array of `array_size`, with -1 separators among them.
    std::vector<std::int32_t> indices(std::size_t array_size) {
        // Up to 96 indices for at most 48 elements, so that elements get shared and repeated.
        std::vector<std::int32_t> v(count(max_array * 2));
        for (std::int32_t& i : v) i = index(array_size);
        return v;
    }
    // Sizes and pixel counts that need not agree.
    image picture() {
        const std::size_t w = count(max_image_side);
        const std::size_t h = count(max_image_side);
        const std::size_t c = count(max_components);
        const std::size_t expected = w * h * c;
        // Half the pictures get exactly the bytes their size calls for. The others get anything
        // from none to 8 too many: a 2 x 3 image of 4 components expects 24 and may receive 0 to
        // 32.
        const std::size_t bytes = flag() ? expected : count(expected + 8);
        std::vector<unsigned char> pixels(bytes);
        for (unsigned char& p : pixels) p = in_.ConsumeIntegral<unsigned char>();
        return image(w, h, c, std::move(pixels));
    }

private:
    FuzzedDataProvider in_;
};

// The viewer's selection flag, so that an input can run in either pass.
class fuzz_viewer : public zendra::headless::offscreen_viewer {
public:
    using offscreen_viewer::offscreen_viewer;
    using viewer::select_mode;
    // The hooks do nothing: no frame is shown and no later update is queued, so drawing happens
    // just where the fuzz target asks for it.
    void present_frame() override {}
    void change_cursor(cursor_style) override {}
    void schedule_update(double) override {}
};

// Stands in for a scene: render() is overridden to run whatever `walk` holds, which puts the call
// under test inside a drawn frame. With `walk` empty it draws nothing.
class call_browser : public zendra::browser {
public:
    std::function<void()> walk;
    void render() override {
        if (walk) walk();
    }
};

// What one input created, for the caller to delete; 0 means there is nothing to delete.
struct made {
    long list = 0;
    long texture = 0;
};

// The first draw picks the operation, 0 to 6, with 6 falling to the default case. Arguments are
// drawn into locals one statement at a time, because the order in which function arguments are
// evaluated is unspecified and the same bytes must give the same call on every compiler.
made run_one(fuzz_viewer& v, input_reader& in) {
    made m;
    switch (in.count(6)) {
    case 0: {
        const unsigned int mask = in.mask();
        auto coord = in.vec3s();
        // Each index array is drawn against the size of its own data array, so most indices land
        // in or just beside it.
        auto coordIndex = in.indices(coord.size());
        auto colors = in.colors();
        auto colorIndex = in.indices(colors.size());
        auto normal = in.vec3s();
        auto normalIndex = in.indices(normal.size());
        auto texCoord = in.vec2s();
        auto texCoordIndex = in.indices(texCoord.size());
        m.list = v.insert_shell(mask, coord, coordIndex, colors, colorIndex, normal,
                                normalIndex, texCoord, texCoordIndex);
        break;
    }
    case 1: {
        const unsigned int mask = in.mask();
        auto height = in.floats();
        // Nothing ties x and z to the number of heights except their range: 12 heights may come
        // with x = 5 and z = 13.
        const std::int32_t x = in.index(height.size());
        const std::int32_t z = in.index(height.size());
        const float dx = in.number();
        const float dz = in.number();
        auto colors = in.colors();
        auto normal = in.vec3s();
        auto texCoord = in.vec2s();
        m.list = v.insert_elevation_grid(mask, height, x, z, dx, dz, colors, normal, texCoord);
        break;
    }
    case 2: {
        const unsigned int mask = in.mask();
        auto spine = in.vec3s();
        auto crossSection = in.vec2s();
        auto orientation = in.rotations();
        auto scale = in.vec2s();
        m.list = v.insert_extrusion(mask, spine, crossSection, orientation, scale);
        break;
    }
    case 3: {
        auto coord = in.vec3s();
        auto coordIndex = in.indices(coord.size());
        const bool perVertex = in.flag();
        auto colors = in.colors();
        auto colorIndex = in.indices(colors.size());
        m.list = v.insert_line_set(coord, coordIndex, perVertex, colors, colorIndex);
        break;
    }
    case 4: {
        auto coord = in.vec3s();
        auto colors = in.colors();
        m.list = v.insert_point_set(coord, colors);
        break;
    }
    case 5: {
        const image img = in.picture();
        const bool s = in.flag();
        const bool t = in.flag();
        const bool retain = in.flag();
        m.texture = v.insert_texture(img, s, t, retain);
        // The second argument is drawn apart from the picture, so it need not match the picture's
        // component count.
        if (m.texture != 0) v.insert_texture_reference(m.texture, static_cast<unsigned>(in.count(5)));
        break;
    }
    default: {
        auto groundAngle = in.floats();
        auto groundColor = in.colors();
        auto skyAngle = in.floats();
        auto skyColor = in.colors();
        std::array<image, 6> sides;
        // A side without its flag is a default-constructed image, so backgrounds with only some of
        // their sides come up as well.
        for (image& side : sides) side = in.flag() ? in.picture() : image();
        m.list = v.insert_background(groundAngle, groundColor, skyAngle, skyColor, sides[0],
                                     sides[1], sides[2], sides[3], sides[4], sides[5]);
        break;
    }
    }
    return m;
}

void replay_selected(fuzz_viewer& v, long list) {
    static GLuint selection[selection_buffer_size];
    glSelectBuffer(selection_buffer_size, selection);
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(1);
    v.insert_reference(list);
    glRenderMode(GL_RENDER);
}

// The browser is attached in the constructor body, when both members exist.
struct fixture {
    fuzz_viewer viewer{viewer_side, viewer_side};
    call_browser browser;
    fixture() { browser.attach(&viewer); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fixture* f = new fixture;  // one context for the process
    input_reader in(data, size);
    const bool selection_pass = in.flag();
    const bool replay_in_selection = in.count(selection_replay_odds - 1) == 0;

    made m;
    f->browser.walk = [&] {
        f->viewer.select_mode = selection_pass;
        m = run_one(f->viewer, in);
        f->viewer.select_mode = false;
    };
    f->viewer.redraw();
    f->browser.walk = nullptr;

    if (m.list != 0) {
        f->viewer.insert_reference(m.list);
        // Picking replays lists in selection mode, where the driver walks
        // them by another path.
        if (replay_in_selection) replay_selected(f->viewer, m.list);
        f->viewer.remove_object(m.list);
    }
    if (m.texture != 0) f->viewer.remove_texture_object(m.texture);
    while (glGetError() != GL_NO_ERROR) {
    }
    return 0;
}
