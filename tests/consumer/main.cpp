// A window-system layer of the smallest kind, from the installed headers
// alone: it builds, links and runs without a context, as construction and
// attaching need none.
#include <iostream>

#include "zendra/browser.h"
#include "zendra/gl/viewer.h"
#include "zendra/scene.h"

namespace {

class quiet_viewer : public zendra::gl::viewer {
public:
    void request_redraw() override {}
    void change_cursor(cursor_style) override {}
    void present_frame() override {}
    void schedule_update(double) override {}
};

}  // namespace

int main() {
    quiet_viewer view;
    zendra::browser browser;
    browser.attach(&view);
    browser.set_scene(std::make_shared<zendra::scene>());
    browser.set_scene(nullptr);
    browser.attach(nullptr);
    std::cout << "consumer ok, C++ " << __cplusplus << '\n';
    return 0;
}
