// The built-in demo world: lit boxes of several materials, one transparent,
// in nested transforms, under a directional and a point light, seen from a
// viewpoint.
#pragma once

#include "zendra/cxx_standard.h"

#include <memory>

#include "zendra/scene.h"

namespace zendra {

std::shared_ptr<scene> make_demo_scene();

}  // namespace zendra
