// Arbitrary bytes as a .wrl file: the reader must turn anything into a scene
// or diagnostics, and whatever scene it accepts must walk cleanly, in the
// draw pass, again with every list replayed, and in the selection pass.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host_recording_viewer.h"
#include "zendra/browser.h"
#include "zendra/vrml_reader.h"

namespace {

// Relative urls in the input resolve under a directory that does not exist,
// so an input can name other files but the run never depends on the disk.
#ifndef ZENDRA_FUZZ_WORLD_NAME
#define ZENDRA_FUZZ_WORLD_NAME "input.wrl"
#endif
constexpr const char* world_name = "/nonexistent-fuzz-world/" ZENDRA_FUZZ_WORLD_NAME;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zendra::read_result result = zendra::read_vrml_string(text, world_name);
    for (const zendra::diagnostic& d : result.diagnostics) (void)d.to_string();
    if (!result.ok()) return 0;

    zendra::test::recording_viewer renderer;
    zendra::browser b;
    b.on_diagnostic({});
    b.attach(&renderer);
    b.set_scene(result.scene);
    b.render();
    b.update(1.0);
    b.render();
    renderer.current_mode = zendra::viewer::pick_mode;
    b.render();
    b.set_scene(nullptr);
    b.attach(nullptr);
    return 0;
}
