/*
 * Hands each world object the next serial, counting from 1, and admits any nodes unless a subclass
 * overrides admit.
 */
#include "script/world.h"

namespace zendra::script {

namespace {
std::uint64_t next_world_serial() {
    static std::uint64_t serial = 0;
    return ++serial;
}
}  // namespace

world::world() : serial_(next_world_serial()) {}
world::~world() = default;

std::string world::admit(const std::vector<node_ptr>&, std::size_t) { return {}; }

}  // namespace zendra::script
