// Whether this build reads X3D's XML encoding (it needs libxml2): tests
// of .x3d files skip without it, as the build says at configure time.
#pragma once

#include "zendra/vrml_reader.h"

namespace zendra::test {

inline bool x3d_xml_supported() {
    static const bool supported = read_vrml_string("<X3D><Scene/></X3D>", "probe.x3d").ok();
    return supported;
}

}  // namespace zendra::test

#define ZENDRA_SKIP_WITHOUT_X3D_XML() \
    if (!::zendra::test::x3d_xml_supported()) GTEST_SKIP() << "this build reads no .x3d files (no libxml2)"
