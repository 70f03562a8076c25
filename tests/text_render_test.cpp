// Text as a user sees it: rendered headless by the real viewer through
// the walk, the pixels read back. Holes open, glyphs of other scripts,
// the direction the characters run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_viewer.h"
#include "support/text_fonts.h"
#include "text/font_source.h"
#include "zendra/browser.h"
#include "zendra/scene.h"
#include "zendra/vrml_reader.h"

namespace zendra {
namespace {

constexpr int side = 128;

class text_render : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::dejavu_installed())
            GTEST_SKIP() << "built without FreeType/fontconfig, or without DejaVu's fonts";
        b.on_diagnostic({});
        b.attach(&v);
    }
    // Reads a world seen straight on from +z, draws it and reads the
    // pixels back; the scene, for its DEF names.
    std::shared_ptr<scene> show(const std::string& body) {
        const auto r = read_vrml_string("#VRML V2.0 utf8\nViewpoint { position 0 0 20 }\n" + body,
                                        "render.wrl");
        EXPECT_TRUE(r.scene);
        if (!r.scene) return nullptr;
        b.set_scene(r.scene);
        v.redraw();
        pixels = v.read_pixels();
        return r.scene;
    }
    // One Text, unlit white on black.
    void draw(const std::string& text_fields) {
        show("Shape { geometry Text { " + text_fields + " } }");
    }
    bool lit(int x, int y) const {
        const std::size_t i = (std::size_t(y) * side + std::size_t(x)) * 4;
        return std::max({pixels[i], pixels[i + 1], pixels[i + 2]}) > 128;
    }
    // The box of lit pixels (x right, y down), or false when none is lit.
    struct box {
        int x0 = side, y0 = side, x1 = -1, y1 = -1;
        int cx() const { return (x0 + x1) / 2; }
        int cy() const { return (y0 + y1) / 2; }
    };
    box ink() const {
        box b;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (lit(x, y)) b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x),
                               b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
        return b;
    }
    int lit_in(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += lit(x, y);
        return n;
    }

    test::test_viewer v{side, side};
    browser b;
    std::vector<std::uint8_t> pixels;
};

const char* centred = "fontStyle FontStyle { size 12 family \"SANS\" justify [\"MIDDLE\" \"MIDDLE\"] }";

// A place in a glyph's ink box, as fractions of its width and height
// from the top left, and whether the glyph covers it.
struct probe {
    float fx, fy;
    bool lit;
};

struct hole_case {
    const char* name;
    const char* utf8;
    std::vector<probe> probes;
};

TEST_F(text_render, holes_stay_open_in_latin_digits_and_other_scripts) {
    const hole_case cases[] = {
        {"O", "O", {{0.5f, 0.5f, false}, {0.02f, 0.5f, true}, {0.5f, 0.02f, true}}},
        {"B", "B", {{0.45f, 0.25f, false}, {0.45f, 0.75f, false}, {0.05f, 0.5f, true}}},
        {"8", "8", {{0.5f, 0.5f, true}, {0.5f, 0.25f, false}, {0.5f, 0.75f, false}}},
        // The stem through two bowls.
        {"Cyrillic \u0424", "\xD0\xA4", {{0.5f, 0.5f, true}, {0.25f, 0.5f, false}, {0.75f, 0.5f, false}}},
        // A frame with a bar across (from the fallback font: DejaVu has no CJK).
        {"CJK \u65E5", "\xE6\x97\xA5", {{0.5f, 0.5f, true}, {0.5f, 0.25f, false}, {0.5f, 0.75f, false}}},
        {"Greek \u0398", "\xCE\x98", {{0.5f, 0.5f, true}, {0.5f, 0.3f, false}, {0.5f, 0.7f, false}}},
    };
    for (const hole_case& c : cases) {
        SCOPED_TRACE(c.name);
        draw(std::string("string \"") + c.utf8 + "\" " + centred);
        const box b = ink();
        ASSERT_GT(b.x1 - b.x0, 20) << "no glyph drawn";
        ASSERT_GT(b.y1 - b.y0, 20);
        for (const probe& p : c.probes) {
            const int x = b.x0 + int(p.fx * float(b.x1 - b.x0) + 0.5f);
            const int y = b.y0 + int(p.fy * float(b.y1 - b.y0) + 0.5f);
            // A thin stroke may miss the exact pixel; a hole is dark all round.
            if (p.lit) {
                EXPECT_GT(lit_in(x - 2, y - 2, x + 2, y + 2), 0) << p.fx << " " << p.fy;
            } else {
                EXPECT_EQ(lit_in(x - 1, y - 1, x + 1, y + 1), 0) << p.fx << " " << p.fy;
            }
        }
    }
}

struct direction_case {
    const char* style;
    bool vertical;
    bool first_in_first_half;  // the first character shows in the left, or top, half of the ink
    int side_of_origin;    // where the ink lies against x = 0 (the window's middle): -1 0 1
};

TEST_F(text_render, characters_run_the_way_the_font_style_says) {
    const direction_case cases[] = {
        {"", false, true, 1},
        {"leftToRight FALSE", false, false, -1},
        {"justify \"MIDDLE\"", false, true, 0},
        {"horizontal FALSE", true, true, 1},
        {"horizontal FALSE topToBottom FALSE", true, false, 1},
        {"horizontal FALSE leftToRight FALSE", true, true, -1},
    };
    for (const direction_case& c : cases) {
        SCOPED_TRACE(c.style);
        // A full block first, then three stops: the block's side is plain to see.
        draw(std::string("string \"\xE2\x96\x88...\" fontStyle FontStyle { size 1.5 ") + c.style + " }");
        const box b = ink();
        ASSERT_GE(b.x1, b.x0) << "nothing drawn";
        if (c.vertical) {
            EXPECT_GT(b.y1 - b.y0, 2 * (b.x1 - b.x0));
        } else {
            EXPECT_GT(b.x1 - b.x0, b.y1 - b.y0);
        }
        const int first_half = c.vertical ? lit_in(b.x0, b.y0, b.x1, b.cy())
                                          : lit_in(b.x0, b.y0, b.cx(), b.y1);
        const int second_half = c.vertical ? lit_in(b.x0, b.cy() + 1, b.x1, b.y1)
                                           : lit_in(b.cx() + 1, b.y0, b.x1, b.y1);
        EXPECT_EQ(first_half > second_half, c.first_in_first_half) << first_half << " " << second_half;
        const int middle = side / 2;
        const int where = b.x0 >= middle - 1 ? 1 : b.x1 <= middle ? -1 : 0;
        EXPECT_EQ(where, c.side_of_origin) << b.x0 << " " << b.x1;
    }
}

TEST_F(text_render, lit_text_takes_its_material) {
    show("Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 0 1 0 } }\n"
         "  geometry Text { string \"\xE2\x96\x88\" " + std::string(centred) + " } }");  // a full block
    const box bx = ink();
    ASSERT_GT(bx.x1 - bx.x0, 20);
    const auto p = v.pixel(bx.cx(), bx.cy());
    EXPECT_LT(p[0], 30);
    EXPECT_GT(p[1], 200);
    EXPECT_LT(p[2], 30);
}

// Text's own texture mapping: one em is one unit of S from where the
// string starts, not the glyphs' bounding box stretched over the image.
TEST_F(text_render, a_texture_runs_one_em_a_unit_from_the_start_of_the_string) {
    // Two red texels, then two blue ones; the full block is 0.6 em wide,
    // so it shows S from 0 to 0.6: red at its left, blue at its right.
    show("Shape { appearance Appearance { texture PixelTexture {\n"
         "    image 4 1 3 0xFF0000 0xFF0000 0x0000FF 0x0000FF } }\n"
         "  geometry Text { string \"\xE2\x96\x88\" fontStyle FontStyle { size 10 family \"SANS\" } } }");
    const box bx = ink();
    ASSERT_GT(bx.x1 - bx.x0, 20);
    const auto left = v.pixel(bx.x0 + (bx.x1 - bx.x0) / 3, bx.cy());
    const auto right = v.pixel(bx.x1 - 1, bx.cy());
    EXPECT_GT(left[0], 200);
    EXPECT_LT(left[2], 60);
    EXPECT_GT(right[2], 150);
    EXPECT_LT(right[0], 100);
}

// The conformance worlds start their animations when a Text is clicked:
// glyphs pick like any face set, and the hole of an O does not.
TEST_F(text_render, a_touch_sensor_beside_text_is_over_its_glyphs_not_its_holes) {
    std::vector<sensor_event> seen;
    b.on_sensor_event([&](const sensor_event& e) { seen.push_back(e); });
    const auto world = show("Group { children [ DEF S TouchSensor { }\n"
                            "  Shape { geometry Text { string \"O\" " + std::string(centred) + " } } ] }");
    ASSERT_TRUE(world);
    const box o = ink();
    ASSERT_GT(o.x1 - o.x0, 20);
    v.checkSensitive(o.x0 + 2, o.cy(), gl::viewer::mouse_move);  // on the ring
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back().is_over);
    EXPECT_NEAR(seen.back().hit_point.z, 0.0f, 0.05f);
    v.checkSensitive(o.cx(), o.cy(), gl::viewer::mouse_move);  // in the hole
    EXPECT_FALSE(seen.back().is_over);
    EXPECT_FALSE(world->named.at("S")->get<bool>("isOver"));
}

}  // namespace
}  // namespace zendra
