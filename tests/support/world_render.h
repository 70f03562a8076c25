// A world given as VRML97 text, read and drawn through the browser's walk
// on the real viewer offscreen (one sample a pixel), for tests that look
// at what a user sees.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/test_viewer.h"
#include "zendra/browser.h"
#include "zendra/vrml_reader.h"

namespace zendra::test {

class world_render {
public:
    explicit world_render(unsigned int width = 64, unsigned int height = 64) : v(width, height) {
        b.on_diagnostic([this](const std::string& m) { messages.push_back(m); });
        b.attach(&v);
    }

    // Reads `body` (without its header line) as the file `path` names, so
    // that relative urls start beside it, and draws one frame. False, with
    // the reader's messages added to the test's failure, when it cannot.
    bool show(const std::string& body, const std::string& path = ::testing::TempDir() + "world.wrl") {
        const read_result r = read_vrml_string("#VRML V2.0 utf8\n" + body, path);
        for (const diagnostic& d : r.diagnostics) messages.push_back(d.to_string());
        if (!r.scene) {
            ADD_FAILURE() << "cannot read the world: " << all_messages();
            return false;
        }
        b.set_scene(r.scene);
        v.redraw();
        return true;
    }

    std::array<int, 3> at(int x, int y) const {
        const auto p = v.pixel(x, y);
        return {p[0], p[1], p[2]};
    }
    // The red channel of every pixel of row y, left to right.
    std::vector<int> red_row(int y) const {
        const std::vector<std::uint8_t> rgba = v.read_pixels();
        std::vector<int> out;
        for (unsigned int x = 0; x < v.width(); ++x)
            out.push_back(rgba[(static_cast<std::size_t>(y) * v.width() + x) * 4]);
        return out;
    }
    std::string all_messages() const {
        std::string s;
        for (const std::string& m : messages) s += m + "\n";
        return s;
    }

    test_viewer v;
    browser b;
    std::vector<std::string> messages;
};

}  // namespace zendra::test
