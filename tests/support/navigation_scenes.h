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

// `kilometres` square, gently rolling, three times as far from the origin,
// seen from above its southern edge, looking down at its middle.
inline std::string terrain(double kilometres = 1.0) {
    const double k = 1000.0 * kilometres;
    auto number = [](double v) { return std::to_string(v) + " "; };
    std::string heights;
    for (int z = 0; z < 11; ++z)
        for (int x = 0; x < 11; ++x)
            heights += number(0.02 * k * std::sin(x * 0.7) * std::cos(z * 0.5));
    return "#VRML V2.0 utf8\nBackground { skyColor 0 0 1 }\n"
           "Viewpoint { position " + number(3.5 * k) + number(1.2 * k) + number(2.2 * k) +
           "orientation 1 0 0 -0.615 }\n"
           "Transform { translation " + number(3.0 * k) + "0 0 children Shape { appearance "
           "Appearance { material Material { diffuseColor 0 0 0 emissiveColor 0 0.8 0 } } "
           "geometry ElevationGrid { xDimension 11 zDimension 11 xSpacing " + number(0.1 * k) +
           "zSpacing " + number(0.1 * k) + "solid FALSE height [ " + heights + "] } } }\n";
}

}  // namespace zendra::test
