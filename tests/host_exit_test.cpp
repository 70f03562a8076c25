// A browser kept in a static object ends with the program, after the
// statics of the host library may be gone: it must end cleanly. (A program
// that crashes at exit fails this test even though every check passed.)
#include <gtest/gtest.h>

#include <memory>

#include "host_recording_viewer.h"
#include "zendra/browser.h"
#include "zendra/scene_builder.h"

namespace zendra {
namespace {

struct kept_browsers {
    std::unique_ptr<test::recording_viewer> viewer;
    std::unique_ptr<browser> b;
    // As a program's store of scenes does when it ends: the scene is
    // dropped, then the browser.
    ~kept_browsers() {
        if (b) b->set_scene(nullptr);
    }
};

// Made before any browser exists, so it is destroyed after everything the
// first browser brings into being.
kept_browsers& kept() {
    static kept_browsers k;
    return k;
}

TEST(host_exit, a_browser_in_a_static_object_outlives_the_test) {
    kept_browsers& k = kept();
    k.viewer = std::make_unique<test::recording_viewer>();
    k.b = std::make_unique<browser>();
    k.b->on_diagnostic({});
    k.b->attach(k.viewer.get());
    k.b->set_scene(build::make_scene({build::make_shape(nullptr, build::make_box())}));
    k.b->render();
    EXPECT_EQ(k.viewer->count("insert_box"), 1u);
    k.b->attach(nullptr);
}

}  // namespace
}  // namespace zendra
