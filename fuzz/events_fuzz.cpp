// Arbitrary bytes as a world with a clock: the text up to a line "#%%" is a
// .wrl file; what follows is a schedule of 9-byte steps (an operation byte
// and a double) that advance the world's clock, send pointer events to its
// pointing sensors and Anchors and walk it. Without a schedule the clock runs through a
// fixed set of times. Whatever the world routes where, every step must end:
// no crash, no hang, no unbounded allocation. Scripts run on a short time
// budget and a small heap: an input may hold hundreds of endless ones.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "host_recording_viewer.h"
#include "script/limits.h"
#include "script/script_behaviour.h"
#include "zendra/browser.h"
#include "zendra/scene.h"
#include "zendra/vrml_reader.h"

namespace {

constexpr const char* world_name = "/nonexistent-fuzz-world/input.wrl";
constexpr std::string_view schedule_mark = "\n#%%\n";
constexpr std::size_t step_size = 1 + sizeof(double);
constexpr std::size_t max_steps = 256;
const double default_times[] = {0.0, 0.25, 1.0, 2.5, 10.0, 1e6, 1e9};

enum op : std::uint8_t { advance, jump_to, pointer, walk, ops };

std::vector<zendra::node*> touch_sensors(const zendra::scene& s) {
    std::vector<zendra::node*> out, stack;
    for (const auto& r : s.roots) stack.push_back(r.get());
    std::size_t visited = 0;
    while (!stack.empty() && visited++ < 100000) {
        zendra::node* n = stack.back();
        stack.pop_back();
        if (!n) continue;
        const std::string& type = n->type().name;
        // Every node picking can name: the pointing sensors and Anchors.
        if (type == "TouchSensor" || type == "PlaneSensor" || type == "SphereSensor" ||
            type == "CylinderSensor" || type == "Anchor")
            out.push_back(n);
        if (const auto* c = n->find("children"))
            if (const auto* kids = std::get_if<std::vector<zendra::node_ptr>>(c))
                for (const auto& k : *kids) stack.push_back(k.get());
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zendra::script::limits l;
    l.time_budget = 0.02;
    l.heap_bytes = std::size_t(4) << 20;
    zendra::script::set_limits(l);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t mark = input.find(schedule_mark);
    const std::string_view text = input.substr(0, mark);
    const std::string_view schedule =
        mark == std::string_view::npos ? std::string_view() : input.substr(mark + schedule_mark.size());

    zendra::read_result result = zendra::read_vrml_string(text, world_name);
    if (!result.ok()) return 0;
    zendra::test::recording_viewer renderer;
    zendra::browser b;
    b.on_diagnostic({});
    b.attach(&renderer);
    b.set_scene(result.scene);
    const std::vector<zendra::node*> sensors = touch_sensors(*result.scene);

    double now = 0.0;
    b.update(now);
    if (schedule.empty()) {
        for (double t : default_times) {
            b.update(t);
            b.render();
        }
    }
    const std::size_t steps = std::min(schedule.size() / step_size, max_steps);
    for (std::size_t i = 0; i < steps; ++i) {
        const char* at = schedule.data() + i * step_size;
        const auto what = static_cast<std::uint8_t>(at[0]);
        double value;
        std::memcpy(&value, at + 1, sizeof value);
        switch (what % ops) {
        case advance: b.update(now += value); break;  // NaN, infinities and going back too
        case jump_to: b.update(now = value); break;
        case pointer:
            if (!sensors.empty()) {
                const double point[3] = {value, -value, 0.5};
                b.sensitive_event(sensors[(what / ops) % sensors.size()], now, (what & 0x10) != 0,
                                  (what & 0x20) != 0, point);
            }
            break;
        case walk:
            renderer.current_mode = (what & 0x10) ? zendra::viewer::pick_mode : zendra::viewer::draw_mode;
            b.render();
            break;
        }
        (void)b.delta();
    }
    b.set_scene(nullptr);
    b.attach(nullptr);
    return 0;
}
