// Faults found by the sanitizer runs, the fuzz targets and the soak, each
// with the smallest input that showed it.
#include <gtest/gtest.h>

#include <memory>

#include "host_recording_viewer.h"
#include "zendra/browser.h"
#include "zendra/scene_builder.h"

namespace zendra {
namespace {

// A renderer destroyed while still attached left its browser pointing at
// it: the next render called into freed memory, and so did the browser's
// own destructor.
TEST(Regression, BrowserForgetsARendererDestroyedBeforeIt) {
    browser b;
    b.on_diagnostic({});
    b.set_scene(build::make_scene({build::make_shape(nullptr, build::make_box())}));
    {
        test::recording_viewer gone;
        b.attach(&gone);
        b.render();
        ASSERT_EQ(gone.count("insert_box"), 1u);
    }
    EXPECT_EQ(b.viewer(), nullptr);
    b.render();  // nothing to call, and nothing freed is touched

    test::recording_viewer next;
    b.attach(&next);
    b.render();
    EXPECT_EQ(next.count("insert_box"), 1u);
}

// Only the renderer the browser holds detaches it: one that was attached
// before and replaced leaves the browser with its successor.
TEST(Regression, AReplacedRendererLeavesItsSuccessorAttached) {
    browser b;
    test::recording_viewer successor;
    {
        test::recording_viewer first;
        b.attach(&first);
        b.attach(&successor);
    }
    EXPECT_EQ(b.viewer(), &successor);
    EXPECT_EQ(successor.browser(), &b);
}

}  // namespace
}  // namespace zendra
