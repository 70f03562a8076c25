// Drawing in window pixels on top of a finished frame (the help, the
// status line, the label at the pointer): everything is saved on entry
// and given back on exit, since picking may read the matrices between
// frames, and the next frame starts from its own reset either way.
#pragma once

namespace zendra::window {

class screen_space {
public:
    // Pixels from the bottom-left corner, or from the top-left one (as
    // the pointer counts) when `y_down`; unlit, untextured, no depth test.
    screen_space(int width, int height, bool y_down);
    ~screen_space();

    screen_space(const screen_space&) = delete;
    screen_space& operator=(const screen_space&) = delete;
};

}  // namespace zendra::window
