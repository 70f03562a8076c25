// VRML 1.0 worlds: each node family draws what its VRML97 twin draws
// (the same picture through the walk and the real viewer), the state
// rules of Separator, TransformSeparator, Group and Switch, material and
// normal bindings, cameras, inlining across versions, and bad input.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "nodes/vrml1_matrix.h"
#include "support/scratch_directory.h"
#include "support/test_viewer.h"
#include "vrml_test_support.h"
#include "walk/transform_math.h"
#include "zendra/browser.h"
#include "zendra/scene.h"

namespace {

using namespace zendra;

// Feeds VRML 1.0 text to the reader and judges the result in two ways. Picture tests go through
// picture, which reads the text and draws the scene at a fixed small size; the bytes that come
// back, four to a pixel, are then measured by at, lit and differing. Structure tests keep the
// read_result and look at node types, field values, shared node pointers and message texts. Tests
// where one world names another write real files first and read them by path. Each picture has its
// own viewer and browser, so no drawing state passes from one picture to the next.
constexpr int width = 120;
constexpr int height = 90;

// The viewer is declared before the browser and so outlives it. The scene and the viewer are also
// taken away from the browser by hand at the end, once the pixels have been copied out, so nothing
// is attached when the two locals are destroyed. The size is that of width and height, which at
// relies on to find a pixel.
std::vector<std::uint8_t> picture_of(const std::shared_ptr<scene>& s) {
    test::test_viewer v(width, height);
    browser b;
    b.on_diagnostic({});
    b.attach(&v);
    b.set_scene(s);
    v.redraw();
    auto pixels = v.read_pixels();
    b.set_scene(nullptr);
    b.attach(nullptr);
    return pixels;
}

// The name is what messages carry in front of line and column, so the error table can expect texts
// that begin with t.wrl.
read_result read(const std::string& text, const std::string& name = "t.wrl") {
    return read_vrml_string(text, name);
}

// Warnings fail the test as well as errors, so a world that draws properly but makes the reader
// complain does not pass. When the read fails the result is empty; callers that index into the
// pixels must assert that it is not empty first, because at checks nothing.
std::vector<std::uint8_t> picture(const std::string& text, const std::string& name = "t.wrl") {
    read_result r = read(text, name);
    EXPECT_TRUE(r.ok()) << test::all_messages(r);
    EXPECT_EQ(test::count(r, diagnostic::warning), 0u) << test::all_messages(r);
    return r.ok() ? picture_of(r.scene) : std::vector<std::uint8_t>{};
}

// Pixels that differ by more than a rounding step: a MatrixTransform's
// parts are found again in floats.
std::size_t differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // Pictures of unequal size, such as one from a failed read, give the sum of both sizes, which
    // is far above the limits the tests set. Two empty pictures would count as equal, hence the
    // separate check for an empty picture in the twins test.
    if (a.size() != b.size()) return a.size() + b.size();
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < a.size(); i += 4)
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 3) {
                // A pixel counts once however many of its channels differ. Channel steps of up to
                // 3 are let through, and the fourth byte is not compared.
                ++n;
                break;
            }
    return n;
}

// Counts pixels with some red, green or blue in them, which measures how much of the picture is
// covered as long as the background is black. The fourth byte is left out, since an opaque
// background would otherwise count too.
std::size_t lit(const std::vector<std::uint8_t>& a) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < a.size(); i += 4) n += (a[i] | a[i + 1] | a[i + 2]) != 0;
    return n;
}

// The channels are int rather than bytes so that tests can subtract two of them and take std::abs
// without wrapping.
struct rgb {
    int r, g, b;
};
rgb at(const std::vector<std::uint8_t>& p, int x, int y) {
    // (x, y) counts from the top left, as the rows come.
    const std::size_t i = (std::size_t(y) * width + std::size_t(x)) * 4;
    // With rows of 120 pixels, the middle (60, 45) is at (45 * 120 + 60) * 4 = byte 21840. The
    // caller keeps x and y inside the picture.
    return {p[i], p[i + 1], p[i + 2]};
}

const std::string v1 = "#VRML V1.0 ascii\n";
const std::string v2 = "#VRML V2.0 utf8\n";
const std::string camera1 = "PerspectiveCamera { position 0 0 10 }\n";
const std::string camera2 = "Viewpoint { position 0 0 10 }\n";
const std::string light1 = "DirectionalLight { direction -0.3 -0.4 -1 }\n";
const std::string light2 = "DirectionalLight { direction -0.3 -0.4 -1 }\n";

struct twin {
    const char* family;
    std::string vrml1;
    std::string vrml97;
};

// Each VRML 1.0 node family beside the VRML97 world that says the same.
std::vector<twin> twins() {
    // Where the versions have different defaults or fields, the VRML97 side spells the value out.
    // An ambientIntensity of 0.25 matches VRML 1.0's default ambient 0.2 over diffuse 0.8, where
    // VRML97 would default to 0.2. In the lights twin, cutOffAngle 0.5 with dropOffRate 0.2 is
    // written as beamWidth 0.5 * (1 - 0.2) = 0.4, and a radius of 1e9 stands for lights without a
    // limit. MATRIX_PARTS is no VRML; the test replaces it before reading.
    return {
        {"primitives",
         "Material { diffuseColor 0.9 0.3 0.1 shininess 0.5 specularColor 1 1 1 }"
         "Separator { Translation { translation -3 1.5 0 } Cube { width 1 height 2 depth 1.5 } }"
         "Separator { Translation { translation 0 1.5 0 } Sphere { radius 1.2 } }"
         "Separator { Translation { translation 3 1.5 0 } Cone { parts SIDES bottomRadius 1 height 2 } }"
         "Separator { Translation { translation -1.5 -2 0 } Cylinder { parts (SIDES | BOTTOM) } }"
         "Separator { Translation { translation 1.5 -2 0 } Rotation { rotation 1 0 0 0.8 }"
         "  Cylinder { radius 0.6 height 1 } }",
         "Group { children [ "
         "Transform { translation -3 1.5 0 children Shape { appearance DEF A Appearance { material Material {"
         "  diffuseColor 0.9 0.3 0.1 shininess 0.5 specularColor 1 1 1 ambientIntensity 0.25 } }"
         "  geometry Box { size 1 2 1.5 } } }"
         "Transform { translation 0 1.5 0 children Shape { appearance USE A geometry Sphere { radius 1.2 } } }"
         "Transform { translation 3 1.5 0 children Shape { appearance USE A"
         "  geometry Cone { bottom FALSE bottomRadius 1 height 2 } } }"
         "Transform { translation -1.5 -2 0 children Shape { appearance USE A geometry Cylinder { top FALSE } } }"
         "Transform { translation 1.5 -2 0 rotation 1 0 0 0.8 children Shape { appearance USE A"
         "  geometry Cylinder { radius 0.6 height 1 } } }"
         "] }"},
        {"transforms",
         "Transform { translation 1 0.5 0 rotation 0 0 1 0.4 scaleFactor 1.5 1 1 center 0.5 0 0 }"
         "Cube {}"
         "Separator { Translation { translation -3 0 0 } Scale { scaleFactor 0.5 1.5 1 } Cube {} }"
         "Separator { MatrixTransform { matrix 0.8 0.2 0 0  -0.3 1.1 0 0  0 0 1 0  -3 -2.5 0 1 } Sphere {} }",
         "Transform { translation 1 0.5 0 rotation 0 0 1 0.4 scale 1.5 1 1 center 0.5 0 0 children [ "
         "Shape { appearance DEF A Appearance { material Material { ambientIntensity 0.25 } } geometry Box {} }"
         "Transform { translation -3 0 0 children Transform { scale 0.5 1.5 1 children Shape {"
         "  appearance USE A geometry Box {} } } } ] }"
         // The sheared matrix as the Transform of its parts (checked
         // against the matrix itself in the matrix test below).
         "Transform { translation 1 0.5 0 rotation 0 0 1 0.4 scale 1.5 1 1 center 0.5 0 0 children"
         "  Transform { translation -3 -2.5 0 children Transform { MATRIX_PARTS children Shape {"
         "  appearance USE A geometry Sphere {} } } } }"},
        {"face sets with normals and texture",
         "Coordinate3 { point [ -2 -2 0, 2 -2 0, 2 2 0, -2 2 0, 0 0 1 ] }"
         "Normal { vector [ 0 0 1, 0.5 0 0.8 ] }"
         "NormalBinding { value PER_FACE_INDEXED }"
         "TextureCoordinate2 { point [ 0 0, 1 0, 1 1, 0 1, 0.5 0.5 ] }"
         "Texture2 { image 2 2 3 0xFF0000 0x00FF00 0x0000FF 0xFFFF00 wrapS CLAMP }"
         "Texture2Transform { rotation 0.3 }"
         "ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID creaseAngle 0 }"
         "IndexedFaceSet { coordIndex [ 0 1 4 -1, 1 2 4 -1, 2 3 4 -1, 3 0 4 -1 ] normalIndex [ 0 1 0 1 ]"
         "  textureCoordIndex [ 0 1 4 -1, 1 2 4 -1, 2 3 4 -1, 3 0 4 -1 ] }",
         "Shape { appearance Appearance { material Material { ambientIntensity 0.25 }"
         "  texture PixelTexture { image 2 2 3 0xFF0000 0x00FF00 0x0000FF 0xFFFF00 repeatS FALSE }"
         "  textureTransform TextureTransform { rotation 0.3 } }"
         " geometry IndexedFaceSet { coord Coordinate { point [ -2 -2 0, 2 -2 0, 2 2 0, -2 2 0, 0 0 1 ] }"
         "  normal Normal { vector [ 0 0 1, 0.5 0 0.8 ] } normalPerVertex FALSE normalIndex [ 0 1 0 1 ]"
         "  texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1, 0.5 0.5 ] }"
         "  texCoordIndex [ 0 1 4 -1, 1 2 4 -1, 2 3 4 -1, 3 0 4 -1 ]"
         "  coordIndex [ 0 1 4 -1, 1 2 4 -1, 2 3 4 -1, 3 0 4 -1 ] solid TRUE creaseAngle 0 } }"},
        {"crease angle and vertex order",
         "ShapeHints { vertexOrdering CLOCKWISE creaseAngle 1.2 }"
         "Coordinate3 { point [ -2 -2 0, 0 -2 1, 2 -2 0, 2 2 0, 0 2 1, -2 2 0 ] }"
         "IndexedFaceSet { coordIndex [ 0 4 1 -1, 0 5 4 -1, 1 3 2 -1, 1 4 3 -1 ] }",
         "Shape { appearance Appearance { material Material { ambientIntensity 0.25 } }"
         " geometry IndexedFaceSet { coord Coordinate { point [ -2 -2 0, 0 -2 1, 2 -2 0, 2 2 0, 0 2 1, -2 2 0 ] }"
         "  coordIndex [ 0 4 1 -1, 0 5 4 -1, 1 3 2 -1, 1 4 3 -1 ] ccw FALSE solid FALSE creaseAngle 1.2 } }"},
        {"lines and points",
         "Material { diffuseColor 0.2 0.9 0.3 }"
         "Coordinate3 { point [ -3 -2 0, 3 -2 0, 3 2 0, -3 2 0, 0 0 0, 1 1 0 ] }"
         "IndexedLineSet { coordIndex [ 0 1 2 3 0 -1 ] }"
         "PointSet { startIndex 4 numPoints 2 }",
         "Shape { appearance DEF A Appearance { material Material { diffuseColor 0.2 0.9 0.3"
         "  emissiveColor 0.2 0.9 0.3 ambientIntensity 1 } }"
         " geometry IndexedLineSet { coord DEF C Coordinate { point [ -3 -2 0, 3 -2 0, 3 2 0, -3 2 0, 0 0 0, 1 1 0 ] }"
         "  coordIndex [ 0 1 2 3 0 -1 ] } }"
         "Shape { appearance USE A geometry PointSet { coord Coordinate { point [ 0 0 0, 1 1 0 ] } } }"},
        {"text",
         "FontStyle { size 1.5 family SANS style BOLD }"
         "AsciiText { string [ \"Zen\" \"dra\" ] justification CENTER spacing 1.2 }",
         "Shape { appearance Appearance { material Material { ambientIntensity 0.25 } }"
         " geometry Text { string [ \"Zen\" \"dra\" ] fontStyle FontStyle { size 1.5 family \"SANS\""
         "  style \"BOLD\" justify \"MIDDLE\" spacing 1.2 } } }"},
        {"lights",
         "PointLight { location 2 2 3 color 1 0.5 0.5 }"
         "SpotLight { location -2 0 4 direction 0.3 0 -1 cutOffAngle 0.5 dropOffRate 0.2 color 0.5 0.5 1 }"
         "Cube { width 6 height 5 depth 0.2 }",
         "PointLight { location 2 2 3 color 1 0.5 0.5 radius 1e9 }"
         "SpotLight { location -2 0 4 direction 0.3 0 -1 cutOffAngle 0.5 beamWidth 0.4 color 0.5 0.5 1"
         "  radius 1e9 }"
         "Shape { appearance Appearance { material Material { ambientIntensity 0.25 } }"
         " geometry Box { size 6 5 0.2 } }"},
    };
}

// The reader's own parts of the sheared matrix of the transforms twin,
// written as a Transform's fields.
std::string matrix_parts() {
    // The last row, which holds the translation, is zero here, because the twin puts -3 -2.5 0 in
    // a Transform of its own around this one. The other twelve numbers must stay equal to those of
    // the MatrixTransform in the twin.
    const vrml1::transform_parts p =
        vrml1::decompose_matrix({0.8f, 0.2f, 0, 0, -0.3f, 1.1f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    auto v = [](const vec3f& x) {
        return std::to_string(x.x) + " " + std::to_string(x.y) + " " + std::to_string(x.z);
    };
    // A rotation field is written as axis and then angle. std::to_string keeps six decimals, so
    // the twin gets slightly rounded parts, another reason why the pictures are compared with a
    // tolerance.
    auto r = [&](const rotation& x) { return v(x.axis()) + " " + std::to_string(x.angle); };
    return "rotation " + r(p.orientation) + " scale " + v(p.scale) + " scaleOrientation " +
           r(p.scale_orientation);
}

// Renders both bodies of a twin under the same camera and compares the pixels. The loop takes each
// twin by value since the placeholder is replaced in place.
TEST(vrml1_twins, each_node_family_draws_what_its_vrml97_twin_draws) {
    for (twin t : twins()) {
        SCOPED_TRACE(t.family);
        const auto marker = t.vrml97.find("MATRIX_PARTS");
        // 12 is the length of MATRIX_PARTS, so exactly the placeholder is replaced. Renaming it
        // means changing this count too.
        if (marker != std::string::npos) t.vrml97.replace(marker, 12, matrix_parts());
        // A body that names a Light of its own gets no extra one; the other bodies get the same
        // slanted directional light in both versions. The search is for plain text, so the word
        // Light anywhere in a body, even in a string, would turn the extra light off.
        const std::string lights1 = t.vrml1.find("Light") == std::string::npos ? light1 : "";
        const std::string lights2 = t.vrml97.find("Light") == std::string::npos ? light2 : "";
        const auto one = picture(v1 + "Separator {\n" + camera1 + lights1 + t.vrml1 + "\n}\n");
        const auto two = picture(v2 + camera2 + lights2 + t.vrml97 + "\n");
        ASSERT_FALSE(one.empty());
        // The picture has 120 * 90 = 10800 pixels, so the twin must light more than 216 of them,
        // and at most 54 may differ. Without the first check two black pictures would agree and
        // the test would prove nothing.
        EXPECT_GT(lit(two), std::size_t(width * height / 50)) << "the twin should show something";
        EXPECT_LE(differing(one, two), std::size_t(width * height / 200));
    }
}

// Takes each matrix apart, builds it again with the walk's own transform_matrix and compares all
// 16 elements. The parts themselves are not compared, because they are not unique: the half turn
// about z is also a scale of -1 -1 1, and either answer is right if the product is. Translation is
// in elements 12 to 14, and the centre passed in is zero.
TEST(vrml1_matrix, a_matrix_is_taken_apart_into_the_transform_that_makes_it) {
    const std::vector<std::vector<float>> cases = {
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1},                  // a translation
        {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},                 // a quarter turn about z
        {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},                // a half turn
        {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0.5f, 0, 1, 0, 0, 1},               // a scale
        {0.8f, 0.2f, 0, 0, -0.3f, 1.1f, 0, 0, 0, 0, 1, 0, -3, -2.5f, 0, 1},  // a shear
        {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},                 // a mirror
    };
    for (const auto& m : cases) {
        const vrml1::transform_parts p = vrml1::decompose_matrix(m);
        EXPECT_FALSE(p.projective);
        const mat4f back = walk::transform_matrix(p.translation, p.orientation, p.scale, p.scale_orientation, vec3f());
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(back.data()[i], m[std::size_t(i)], 1e-4) << "element " << i;
    }
    // Element 3 ends the first row. A matrix made by a Transform has 0 0 0 1 down its last column,
    // so the 0.5 here cannot be expressed in Transform fields and has to be reported through the
    // flag.
    EXPECT_TRUE(vrml1::decompose_matrix({1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}).projective);
    // Past the range of floats: the identity, not a value out of range.
    const vrml1::transform_parts huge =
        vrml1::decompose_matrix({3e38f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1e-30f});
    // Scaling the matrix until its last element is 1 would need 3e38 / 1e-30 = 3e68, where a float
    // ends near 3.4e38.
    EXPECT_EQ(huge.scale, vec3f(1, 1, 1));
    EXPECT_EQ(huge.translation, vec3f());
}

// Paints a square made of two triangles with a list of three colours and samples a pixel well
// inside each triangle. In the indexed cases the list is picked out of order: materialIndex [ 2 1
// ] gives the first face blue and the second green, which a reader that ignored the index would
// paint red and green. The index for PER_VERTEX_INDEXED has a -1 after each face, just as
// coordIndex does.
TEST(vrml1_bindings, materials_go_per_face_per_vertex_or_by_index) {
    const std::string three = "Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] emissiveColor [ 0 0 0 ] }";
    struct binding_case {
        const char* binding;
        const char* index;
        rgb lower_right, upper_left;  // the first face has the lower-right corner, the second the upper-left
    };
    const binding_case cases[] = {
        {"OVERALL", "", {255, 0, 0}, {255, 0, 0}},
        {"PER_FACE", "", {255, 0, 0}, {0, 255, 0}},
        {"PER_PART", "", {255, 0, 0}, {0, 255, 0}},
        {"PER_FACE_INDEXED", "materialIndex [ 2 1 ]", {0, 0, 255}, {0, 255, 0}},
        {"PER_VERTEX_INDEXED", "materialIndex [ 2 2 2 -1 1 1 1 -1 ]", {0, 0, 255}, {0, 255, 0}},
    };
    for (const binding_case& c : cases) {
        SCOPED_TRACE(c.binding);
        // Unlit: the colours come through as they are.
        const std::string world = v1 + "Separator {" + camera1 + three + "MaterialBinding { value " + c.binding +
                                  " } Coordinate3 { point [ -2 -2 0, 2 -2 0, 2 2 0, -2 2 0 ] }"
                                  "Normal { vector [ 0 0 1 ] } NormalBinding { value OVERALL }"
                                  "IndexedFaceSet { coordIndex [ 0 1 2 -1, 0 2 3 -1 ] " +
                                  c.index + " } }";
        const auto p = picture(world);
        ASSERT_FALSE(p.empty());
        // At distance 10 with the default view angle a unit is about 11 pixels, so the square
        // reaches about 22 pixels from the middle. An offset of 15 both ways is inside it and far
        // from the diagonal that the two faces share. Rows count downwards, so adding to y moves
        // to the lower half.
        const rgb lr = at(p, width / 2 + 15, height / 2 + 15), ul = at(p, width / 2 - 15, height / 2 - 15);
        // Compares each channel only as on or off around 100, so the test tells which of the
        // listed colours was used and does not depend on exact shades.
        auto channel_is = [](const rgb& got, const rgb& want) {
            return (got.r > 100) == (want.r > 100) && (got.g > 100) == (want.g > 100) && (got.b > 100) == (want.b > 100);
        };
        EXPECT_TRUE(channel_is(lr, c.lower_right)) << lr.r << " " << lr.g << " " << lr.b;
        EXPECT_TRUE(channel_is(ul, c.upper_left)) << ul.r << " " << ul.g << " " << ul.b;
    }
    // Per vertex in the order the vertices come: the corners take the
    // first colours, and the middle of a face blends them.
    const auto p = picture(v1 + "Separator {" + camera1 + three +
                           "MaterialBinding { value PER_VERTEX } Coordinate3 { point [ -2 -2 0, 2 -2 0, 2 2 0 ] }"
                           "IndexedFaceSet { coordIndex [ 0 1 2 -1 ] } }");
    // This pixel is near the middle of the triangle, at about (0.74, -0.55), where the three
    // corners weigh about a third each. Red, green and blue are therefore all clearly above 20,
    // while a face in one flat colour would leave two of them at zero.
    const rgb mid = at(p, width / 2 + 8, height / 2 + 6);
    EXPECT_GT(mid.r, 20);
    EXPECT_GT(mid.g, 20);
    EXPECT_GT(mid.b, 20);
}

// The roof text also closes the Separator that the callers open, so it has to come last in each
// world.
TEST(vrml1_bindings, normals_bound_per_face_light_each_face_alike) {
    // Two faces that lean apart would shade differently with their own
    // normals; one normal for both makes them one shade.
    const std::string roof = "Material { diffuseColor 0.4 0.4 0.4 }"
                             "Coordinate3 { point [ -2 -2 1, 0 -2 0, 0 2 0, -2 2 1, 2 -2 1, 2 2 1 ] }"
                             "IndexedFaceSet { coordIndex [ 0 1 2 3 -1, 1 4 5 2 -1 ] } }";
    const auto own = picture(v1 + "Separator {" + camera1 + light1 + roof);
    const auto shared = picture(v1 + "Separator {" + camera1 + light1 +
                                "Normal { vector [ 0 0 1 ] } NormalBinding { value OVERALL }" + roof);
    const rgb own_left = at(own, width / 2 - 12, height / 2), own_right = at(own, width / 2 + 12, height / 2);
    const rgb shared_left = at(shared, width / 2 - 12, height / 2),
              shared_right = at(shared, width / 2 + 12, height / 2);
    // The light comes from the left, above and in front. The left face's normal meets it at a
    // cosine of about 0.92 and the right face's at about 0.68, which at diffuse 0.4 is a gap of
    // roughly 24 steps out of 255. That leaves room above the limit of 10.
    EXPECT_GT(std::abs(own_left.r - own_right.r), 10);
    EXPECT_LE(std::abs(shared_left.r - shared_right.r), 2);
    // PER_VERTEX takes the normals in the order the vertices come.
    const auto per_vertex = picture(v1 + "Separator {" + camera1 + light1 +
                                    "Normal { vector [ 0 0 1, 0 0 1, 0 0 1, 0 0 1, 0 0 1, 0 0 1, 0 0 1, 0 0 1 ] }"
                                    "NormalBinding { value PER_VERTEX }" + roof);
    // Two faces of four corners use up eight normals, one for each corner as it comes in
    // coordIndex. As all eight are equal, the picture has to match the one with a single normal
    // for the whole shape.
    EXPECT_EQ(differing(per_vertex, shared), 0u);
}

// Each world sets a red material and a large shift inside some grouping node and then draws a Cube
// after it. Whether that cube is still in the middle tells if the matrix was restored, and its
// colour tells the same for the material.
TEST(vrml1_state, separator_restores_what_transform_separator_and_group_keep) {
    const std::string red = "Material { diffuseColor 1 0 0 emissiveColor 1 0 0 }";
    // At distance 10 the picture shows about 5.5 units to each side, so a cube moved by 10 leaves
    // it entirely.
    const std::string aside = "Translation { translation 10 0 0 }";  // out of sight
    struct state_case {
        const char* what;
        std::string world;
        bool seen;  // the cube stays in the middle
        bool red;
    };
    // Children of a Switch count from 0, so whichChild 1 picks the Group and the Cube before it is
    // not chosen. With no whichChild the default is -1, no child, and neither the red nor the
    // shift reaches the cube that follows.
    const state_case cases[] = {
        {"Separator restores both", "Separator { " + red + aside + " } Cube {}", true, false},
        {"TransformSeparator restores the matrix only", "TransformSeparator { " + red + aside + " } Cube {}", true,
         true},
        {"Group restores nothing", "Group { " + red + aside + " } Cube {}", false, true},
        {"Switch shows its chosen child, which leaks as a Group's do",
         "Switch { whichChild 1 Cube {} Group { " + red + " } } Cube {}", true, true},
        {"a Switch without a choice shows nothing", "Switch { " + red + aside + " } Cube {}", true, false},
        {"every child of a Switch set to -3", "Switch { whichChild -3 " + red + aside + " } Cube {}", false, true},
    };
    for (const state_case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto p = picture(v1 + "Separator {" + camera1 + c.world + " }");
        ASSERT_FALSE(p.empty());
        const rgb middle = at(p, width / 2, height / 2);
        const bool seen = middle.r > 0 || middle.g > 0 || middle.b > 0;
        EXPECT_EQ(seen, c.seen);
        // The colour is looked at only when the cube is in the middle; otherwise the pixel is
        // background. The default material is grey, with red and green equal, so it cannot pass
        // for red.
        if (seen) {
            EXPECT_EQ(middle.r > 200 && middle.g < 50, c.red) << middle.r << " " << middle.g;
        }
    }
}

// In VRML 1.0 a USE takes on the state around it, so a node drawn again after a Material or
// Translation may need other Shapes than its DEF. This checks when the reader makes new nodes and
// when it shares them.
TEST(vrml1_state, a_use_is_drawn_in_the_state_where_it_stands) {
    read_result r = read(v1 + "Separator {" + camera1 +
                         "DEF Thing Separator { Cube {} }"
                         "Material { diffuseColor 0 0 1 emissiveColor 0 0 1 } Translation { translation 10 0 0 }"
                         "USE Thing USE Thing }");
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    const node_ptr top = r.scene->roots.at(0);
    const auto& children = top->get<std::vector<node_ptr>>("children");
    ASSERT_GE(children.size(), 3u);
    // The two USEs in one state share one group; the first stands apart.
    const node_ptr moved = children.back();
    ASSERT_EQ(moved->type().name, "Transform");
    const auto& uses = moved->get<std::vector<node_ptr>>("children");
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0], uses[1]);
    // The blue material came between the DEF and these USEs, so the group under the DEF, with its
    // default colour, cannot serve for them. The name still leads to the DEF's own group and not
    // to the later one.
    EXPECT_NE(uses[0], children[1]);
    EXPECT_EQ(r.scene->named.at("Thing"), children[1]);
}

// Looks at the fields the two kinds of camera turn into, and then at the picture that the first of
// them gives.
TEST(vrml1_cameras, cameras_become_viewpoints_in_their_transform) {
    read_result r = read(v1 + "Separator { Translation { translation 0 1 0 }"
                              "DEF Near PerspectiveCamera { position 0 0 5 heightAngle 0.5 }"
                              "DEF Flat OrthographicCamera { position 1 0 8 focalDistance 8 height 4 } Cube {} }");
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    const node_ptr near = r.scene->named.at("Near"), flat = r.scene->named.at("Flat");
    EXPECT_EQ(near->type().name, "Viewpoint");
    EXPECT_FLOAT_EQ(near->get<float>("fieldOfView"), 0.5f);
    EXPECT_EQ(near->get<std::string>("description"), "Near");
    // An orthographic camera has no angle, so the angle that spans the same height at the focal
    // distance takes its place: half the height over the distance is 2 / 8 = 4 / 16, which gives
    // about 0.49.
    EXPECT_FLOAT_EQ(flat->get<float>("fieldOfView"), 2 * std::atan(4.0f / 16.0f));
    // The Separator's one Transform holds them; it needs no Group around it.
    EXPECT_EQ(r.scene->roots.at(0)->type().name, "Transform");
    EXPECT_EQ(r.scene->roots.at(0)->get<std::vector<node_ptr>>("children").at(0), near);
    // The first camera is the view: a cube seen from 5 away with a narrow
    // view fills more of the picture than from the default 10.
    const auto close = picture_of(r.scene);
    const auto far = picture(v1 + "Separator { Translation { translation 0 1 0 }" + camera1 + "Cube {} }");
    EXPECT_GT(lit(close), 2 * lit(far));
}

// For tests whose worlds name other files and so need real paths to resolve against.
class vrml1_files : public test::scratch_directory {};

// Compresses in a single deflate call, which can finish only if the output has room for
// everything. compressBound allows for the zlib wrapper, and the extra 32 bytes cover the longer
// gzip header and trailer. Adding 16 to the window bits of 15 selects the gzip format. The cast
// only satisfies zlib's pointer type, and total_out cuts the buffer to the bytes written.
std::string gzipped(const std::string& text) {
    uLongf size = compressBound(uLong(text.size())) + 32;
    std::string out(size, '\0');
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A VRML97 file inlines a VRML 1.0 file, which inlines a VRML97 file in turn. The packed file
// keeps a plain .wrl name, so it has to be recognised as gzip by its bytes.
TEST_F(vrml1_files, worlds_of_either_version_inline_each_other) {
    write_file("parts/old.wrl", v1 + "Separator { Material { diffuseColor 1 0 0 } Cube {}"
                                     " WWWInline { name \"new.wrl\" } Texture2 { filename \"wood.png\" } Sphere {} }");
    write_file("parts/new.wrl", v2 + "Shape { geometry Cone {} }");
    write_file("parts/packed.wrl", gzipped(v1 + "Sphere { radius 3 }"));
    const std::string top =
        write_file("top.wrl", v2 + "Inline { url \"parts/old.wrl\" } Inline { url \"parts/packed.wrl\" }");
    read_result r = read_vrml_file(top);
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    EXPECT_TRUE(r.diagnostics.empty()) << test::all_messages(r);
    const auto& old = r.scene->roots.at(0)->get<std::vector<node_ptr>>("children");
    ASSERT_EQ(old.size(), 1u);
    const auto& inside = old[0]->get<std::vector<node_ptr>>("children");
    // The three children are the cube's Shape, the nested Inline and the sphere's Shape. Material
    // and Texture2 only change the state and do not stand as children themselves.
    ASSERT_EQ(inside.size(), 3u);
    EXPECT_EQ(inside[0]->get<node_ptr>("geometry")->type().name, "Box");
    const auto& cone = inside[1]->get<std::vector<node_ptr>>("children");
    ASSERT_EQ(cone.size(), 1u);
    EXPECT_EQ(cone[0]->get<node_ptr>("geometry")->type().name, "Cone");
    // The nested file's texture names the file beside it.
    const node_ptr texture = inside[2]->get<node_ptr>("appearance")->get<node_ptr>("texture");
    ASSERT_TRUE(texture);
    const std::string url = texture->get<std::vector<std::string>>("url").at(0);
    // The url has to be absolute by now: wood.png was named relative to parts, while the scene it
    // ends up in belongs to top.wrl one directory higher. The image does not exist here, and the
    // read still gives no message.
    EXPECT_EQ(url, (std::filesystem::absolute(path("parts/wood.png"))).lexically_normal().string());
    const auto& packed = r.scene->roots.at(1)->get<std::vector<node_ptr>>("children");
    ASSERT_EQ(packed.size(), 1u);
    EXPECT_EQ(packed[0]->get<node_ptr>("geometry")->get<float>("radius"), 3.0f);
}

// The anchor's target does not exist either, and as it is only a link the read must stay silent.
// Its url stays as written in the file that is read directly.
TEST_F(vrml1_files, anchors_and_levels_of_detail_keep_their_children) {
    const std::string top = write_file(
        "top.wrl", v1 + "Separator { DEF Link WWWAnchor { name \"other.wrl\" description \"Go\" Cube {} }"
                        " LOD { range [ 10 ] Sphere {} Cube {} } Info { string \"made by hand\" } }");
    read_result r = read_vrml_file(top);
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    EXPECT_TRUE(r.diagnostics.empty()) << test::all_messages(r);
    const node_ptr link = r.scene->named.at("Link");
    EXPECT_EQ(link->type().name, "Anchor");
    EXPECT_EQ(link->get<std::vector<std::string>>("url"), std::vector<std::string>{"other.wrl"});
    EXPECT_EQ(link->get<std::string>("description"), "Go");
    EXPECT_EQ(link->get<std::vector<node_ptr>>("children").size(), 1u);
    const node_ptr lod = r.scene->roots.at(0)->get<std::vector<node_ptr>>("children").at(1);
    EXPECT_EQ(lod->type().name, "LOD");
    EXPECT_EQ(lod->get<std::vector<node_ptr>>("level").size(), 2u);
}

TEST(vrml1_errors, bad_input_is_placed_and_the_rest_loads) {
    struct error_case {
        std::string text;
        std::string message;  // a located message the read gives
        bool loads;
    };
    const error_case cases[] = {
        {v1 + "Separator {\n  Blob { size 3 }\n  Cube {}\n}", "t.wrl:3:3: warning: unknown node type 'Blob'; skipped",
         true},
        {v1 + "Separator {\n  Blob { fields [ SFFloat size, MFVec3f at ] size 3 at [ 1 2 3 ] Cube {} }\n Cube {} }",
         "t.wrl:3:3: warning: node type 'Blob' is not VRML 1.0; skipped", true},
        {v1 + "Cube { width 2 colour 3 4 5 depth 1 }", "t.wrl:2:16: warning: unknown field 'colour' in 'Cube'; skipped",
         true},
        {v1 + "Cube { width big }", "t.wrl:2:14: warning:", true},
        {v1 + "Separator { USE Nothing }", "t.wrl:2:17: warning: USE of undefined name 'Nothing'", true},
        {v1 + "Cone { parts (SIDES | BOTTOM }", "warning: expected ')' to close the bitmask", true},
        {v1 + "Separator {\n Cube {}\n", "error:", false},
        {v1 + "Separator Cube", "t.wrl:2:11: error: expected '{' after 'Separator'", false},
        {v1 + "Sphere { radius 1 } }", "t.wrl:2:21: error: expected a node, found '}'", false},
        // Shapes before any Coordinate3 draw nothing.
        {v1 + "Separator { PointSet {} IndexedFaceSet { coordIndex [ 0 1 2 ] } IndexedLineSet {}\n"
              "Blob {} }", "t.wrl:3:1: warning: unknown node type 'Blob'", true},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.text);
        read_result r = read(c.text);
        EXPECT_EQ(r.ok(), c.loads) << test::all_messages(r);
        EXPECT_NE(test::all_messages(r).find(c.message), std::string::npos) << test::all_messages(r);
    }
}

TEST(vrml1_errors, nothing_grows_without_bound) {
    // Nodes nested past the limit are refused; a USE chain that doubles at
    // each step stops at the budget; both in good time.
    std::string deep = v1;
    // None of these braces is closed, so the read would fail in any case. Only the search for the
    // nesting message shows that the depth limit stopped it.
    for (int i = 0; i < 5000; ++i) deep += "Separator { ";
    read_result r = read(deep);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(test::all_messages(r).find("nest deeper"), std::string::npos) << test::all_messages(r);

    // Each level uses the one below twice, so L39 would stand for 2 to the power 39 cubes, over
    // 500 billion. A Group does not restore the matrix, so the Translation in L0 moves everything
    // after it and each USE meets a new state. Copies can then not be shared as they are for two
    // USEs in one state.
    std::string chain = v1 + "Separator { DEF L0 Group { Cube {} Translation { translation 1 0 0 } }";
    for (int i = 1; i < 40; ++i)
        chain += " DEF L" + std::to_string(i) + " Group { USE L" + std::to_string(i - 1) + " USE L" +
                 std::to_string(i - 1) + " }";
    chain += " }";
    const auto start = std::chrono::steady_clock::now();
    r = read(chain);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    // Reaching the budget is not an error: the scene loads with what was built up to then, and a
    // message tells of the cut.
    ASSERT_TRUE(r.ok()) << test::all_messages(r);
    EXPECT_NE(test::all_messages(r).find("too many nodes"), std::string::npos) << test::all_messages(r);
}

}  // namespace
