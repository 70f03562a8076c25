// Placeholder: replaced by the demo world.
#include "zendra/demo_scene.h"

namespace zendra {

std::shared_ptr<scene> make_demo_scene() { return std::make_shared<scene>(); }

}  // namespace zendra
