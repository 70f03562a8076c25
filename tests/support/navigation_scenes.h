// Scenes that navigation tests share: models at the extremes of scale,
// each on a plain blue sky so that what is not sky is the model.
#pragma once

#include <cmath>
#include <string>

namespace zendra::test {

// A part as a KiCad export writes it: millimetres under a scaling
// Transform, here 0.6 x 0.3 x 0.23 mm, a little off the origin.
inline const char kicad_part[] = R"(#VRML V2.0 utf8
Background { skyColor 0 0 1 }
Transform {
  translation 0.002 0.001 0
  scale 0.001 0.001 0.001
  children [
    Shape {
      appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 0.2 0.2 0.2 } }
      geometry IndexedFaceSet {
        coord Coordinate { point [ -0.2 -0.15 0, 0.2 -0.15 0, 0.2 0.15 0, -0.2 0.15 0,
                                   -0.2 -0.15 0.23, 0.2 -0.15 0.23, 0.2 0.15 0.23, -0.2 0.15 0.23 ] }
        coordIndex [ 0 3 2 1 -1, 4 5 6 7 -1, 0 1 5 4 -1, 1 2 6 5 -1, 2 3 7 6 -1, 3 0 4 7 -1 ]
      }
    }
    Transform { translation -0.25 0 0.115 children Shape {
      appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 0.9 0.9 0.9 } }
      geometry Box { size 0.1 0.3 0.23 } } }
    Transform { translation 0.25 0 0.115 children Shape {
      appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 0.9 0.9 0.9 } }
      geometry Box { size 0.1 0.3 0.23 } } }
  ]
}
)";

inline std::string terrain() {
    // 1 km square, gently rolling, 3 km from the origin.
    std::string heights;
    for (int z = 0; z < 11; ++z)
        for (int x = 0; x < 11; ++x)
            heights += std::to_string(20.0 * std::sin(x * 0.7) * std::cos(z * 0.5)) + " ";
    // Seen from above its southern edge, looking down at its middle.
    return "#VRML V2.0 utf8\nBackground { skyColor 0 0 1 }\n"
           "Viewpoint { position 3500 1200 2200 orientation 1 0 0 -0.615 }\n"
           "Transform { translation 3000 0 0 children Shape { appearance Appearance { "
           "material Material { diffuseColor 0 0 0 emissiveColor 0 0.8 0 } } "
           "geometry ElevationGrid { xDimension 11 zDimension 11 xSpacing 100 zSpacing 100 "
           "solid FALSE height [ " + heights + "] } } }\n";
}

}  // namespace zendra::test
