// Which navigation modes a NavigationInfo's type allows, and in what order
// the mode key steps through them. Pure, no OpenGL.
//
// The type strings are matched as VRML97 writes them ("EXAMINE", "WALK",
// "FLY", "NONE", "ANY"); unknown strings are skipped. ANY allows all three
// moving modes. A written type starts in the first mode it names that the
// viewer has, whatever it is (["WALK", "ANY"] walks); a type the file did
// not write (or no NavigationInfo at all) starts in EXAMINE: a file that
// says nothing is most often a model to look at, and walking would drop
// the user onto it.
#pragma once

#include <string>
#include <vector>

#include "zendra/gl/viewer.h"

namespace zendra::gl {

using navigation_mode = viewer::navigation_mode;

// The mode a newly bound NavigationInfo starts in.
navigation_mode first_navigation_mode(const std::vector<std::string>& type, bool written);
// The mode after `current` among those `type` allows, wrapping around;
// `current` itself when it is the only one.
navigation_mode next_navigation_mode(navigation_mode current,
                                     const std::vector<std::string>& type, bool written);

}  // namespace zendra::gl
