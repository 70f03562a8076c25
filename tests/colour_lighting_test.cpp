// Geometry coloured by a Color node, lit as the same geometry with that
// colour as its Material's diffuse colour: the colour drives the diffuse
// term, and the ambient term is ambientIntensity times the colour, not the
// whole colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/world_render.h"

namespace zendra {
namespace {

using rgb = std::array<int, 3>;

// A square facing the viewer, with `material` and, when given, `colour`.
std::string square(const std::string& material, const std::string& colour) {
    return "Shape { appearance Appearance { material Material { " + material +
           " } } geometry IndexedFaceSet { coord Coordinate { point [ -1 -1 0, 1 -1 0, 1 1 0, "
           "-1 1 0 ] } coordIndex [ 0 1 2 3 -1 ] " +
           colour + " } }\n";
}

rgb centre(const std::string& body) {
    test::world_render w(16, 16);
    EXPECT_TRUE(w.show("Viewpoint { position 0 0 3 }\n"
                       "PointLight { location 0 0 3 ambientIntensity 1 }\n" + body));
    return w.at(8, 8);
}

void expect_near(const rgb& a, const rgb& b, const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1) << what << " channel " << i;
}

TEST(colour_lighting, a_color_node_lights_as_the_material_colour_would) {
    // An ambient light of full intensity makes the ambient term large, so
    // a colour that also drove the ambient would be far too bright.
    const struct {
        const char* name;
        std::string colour_field;
    } codings[] = {
        {"per face", "color Color { color [ 0.3 0.6 0.2 ] } colorPerVertex FALSE"},
        {"per vertex", "color Color { color [ 0.3 0.6 0.2 ] } colorIndex [ 0 0 0 0 -1 ]"},
    };
    for (const char* ambient : {"0.2", "0.8"}) {
        const std::string material = std::string("ambientIntensity ") + ambient;
        const rgb expected = centre(square(material + " diffuseColor 0.3 0.6 0.2", ""));
        for (const auto& c : codings) {
            SCOPED_TRACE(std::string(c.name) + ", ambientIntensity " + ambient);
            expect_near(centre(square(material + " diffuseColor 1 1 1", c.colour_field)), expected,
                        c.name);
        }
    }
}

}  // namespace
}  // namespace zendra
