// Rendering a scene to a file in-process: viewpoint binding, frame counts,
// timings and the median they are summarised by.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "headless/render_job.h"
#include "support/gl_recorder.h"
#include "zendra/browser.h"
#include "zendra/event.h"
#include "zendra/scene.h"

namespace {

using zendra::headless::render_request;
using zendra::headless::render_scene;

// Renders small scenes to a PNG through render_scene() and checks the returned status, the text on
// both streams and whether a file was left. The fixture holds one request and one pair of streams,
// which a test alters between calls; text adds up there, so it must be cleared before a later
// check relies on it. A Viewpoint that logs its set_bind events shows which node a requested name
// reaches, and a recorder of GL calls counts the frames drawn. The median of frame times is
// checked by itself, without rendering.
TEST(HeadlessFrameTimes, MedianOfFrameTimes) {
    struct median_case {
        std::vector<double> times;
        double expected;
    };
    // An odd count gives the middle of the sorted times and an even one the mean of the middle
    // two: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives 2.5. No times give 0, and the single slow
    // frame of 7 does not move the 0.1.
    const median_case cases[] = {
        {{}, 0.0},
        {{0.5}, 0.5},
        {{3, 1, 2}, 2},
        {{4, 1, 3, 2}, 2.5},
        {{9, 5, 1, 5}, 5},
        {{0.1, 0.1, 7, 0.1, 0.2}, 0.1},
        {{10, 0}, 5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(zendra::headless::median_seconds(c.times), c.expected)
            << testing::PrintToString(c.times);
}

// A Viewpoint whose set_bind input records what it was sent.
class recording_viewpoint : public zendra::viewpoint_node {
public:
    // node is a virtual base, so this most derived class has to initialise it. Passing false gives
    // a node that is still a viewpoint_node but has no set_bind input of its own.
    explicit recording_viewpoint(bool takes_set_bind)
        : zendra::node(std::make_shared<zendra::node_type>(zendra::node_type{"Viewpoint", {}})),
          takes_set_bind_(takes_set_bind) {}

    const zendra::mat4f& viewpoint_matrix() const override { return identity_; }
    void set_navigation_matrix(const zendra::mat4f& m) override { navigation_ = m; }
    const zendra::mat4f& navigation_matrix() const override { return navigation_; }

    zendra::event_listener& event_listener(const std::string& id) override {
        // Other names, and set_bind itself when the flag is off, go to the base class lookup, the
        // path the refusal test needs.
        if (id == "set_bind" && takes_set_bind_) return set_bind_;
        return zendra::node::event_listener(id);
    }

    std::vector<bool> binds;

private:
    struct set_bind_listener : zendra::field_value_listener<zendra::sfbool> {
        using field_value_listener::field_value_listener;
        void deliver_event(const zendra::sfbool& value, double) override {
            // Finds the owning node and appends to its log, so the order and number of events can
            // be checked. The cast is dynamic because static_cast cannot go down from a virtual
            // base.
            dynamic_cast<recording_viewpoint&>(node()).binds.push_back(value.value());
        }
    };

    bool takes_set_bind_;
    zendra::mat4f identity_;
    zendra::mat4f navigation_;
    set_bind_listener set_bind_{*this};
};

class HeadlessRenderJob : public testing::Test {
protected:
    // Uses the path the request holds at the end, so a test that changes output_path has that one
    // removed.
    void TearDown() override { std::remove(request_.output_path.c_str()); }

    zendra::headless::render_status render(std::shared_ptr<zendra::scene> scene) {
        // The last argument is the program name that error messages start with.
        return render_scene(std::move(scene), request_, out_, err_, "tester");
    }

    render_request request_ = [] {
        render_request r;
        r.output_path = testing::TempDir() + "render_job_" + std::to_string(getpid()) + ".png";
        r.width = 8;
        r.height = 6;
        r.antialiasing = 0;  // exact pixels
        return r;
    }();
    std::ostringstream out_, err_;
};

TEST_F(HeadlessRenderJob, NamedViewpointIsBoundOnce) {
    auto scene = std::make_shared<zendra::scene>();
    auto front = std::make_shared<recording_viewpoint>(true);
    auto side = std::make_shared<recording_viewpoint>(true);
    scene->named["Front"] = front;
    scene->named["Side"] = side;
    request_.viewpoint = "Side";

    EXPECT_EQ(render(scene), zendra::headless::render_ok) << err_.str();
    // Exactly one true must arrive: a repeated bind or a later unbind would lengthen the list.
    EXPECT_EQ(side->binds, std::vector<bool>{true});
    EXPECT_TRUE(front->binds.empty());
    // The whole text is compared, so no timing lines may appear for this request.
    EXPECT_EQ(out_.str(), "wrote " + request_.output_path + " (8x6)\n");
}

TEST_F(HeadlessRenderJob, ViewpointsThatCannotBeBoundAreRefused) {
    struct refusal_case {
        const char* label;
        const char* name;
        const char* message_part;
    };
    // Each name stops at a different point: Nowhere is not in the scene, Plain is there but is a
    // Group, and Deaf is a Viewpoint that offers no set_bind. The first two share one message.
    const refusal_case cases[] = {
        {"no node of that name", "Nowhere", "no Viewpoint named 'Nowhere'"},
        {"a node that is no Viewpoint", "Plain", "no Viewpoint named 'Plain'"},
        {"a Viewpoint without set_bind", "Deaf", "'Deaf' does not take set_bind"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto scene = std::make_shared<zendra::scene>();
        scene->named["Plain"] = std::make_shared<zendra::node>(
            std::make_shared<zendra::node_type>(zendra::node_type{"Group", {}}));
        scene->named["Deaf"] = std::make_shared<recording_viewpoint>(false);
        request_.viewpoint = c.name;
        // Without clearing, the message of an earlier case could satisfy the search in a later
        // one.
        out_.str("");
        err_.str("");
        EXPECT_EQ(render(scene), zendra::headless::render_failed);
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // the prefix.
        EXPECT_EQ(err_.str().rfind("tester: ", 0), 0u) << err_.str();
        EXPECT_NE(err_.str().find(c.message_part), std::string::npos) << err_.str();
        EXPECT_EQ(out_.str(), "");
        // A refused viewpoint must leave no image behind; access() returns nonzero when the file
        // does not exist.
        EXPECT_NE(access(request_.output_path.c_str(), F_OK), 0);
    }
}

TEST_F(HeadlessRenderJob, FrameCountDecidesHowOftenTheSceneIsDrawn) {
    struct frames_case {
        int requested;
        std::size_t drawn;
        bool timings;
    };
    // 0 stands for the default count and prints no timings, while an explicit count prints them
    // even when it is 1.
    for (const auto& c : {frames_case{0, zendra::headless::default_frame_count, false},
                          {1, 1, true},
                          {5, 5, true}}) {
        SCOPED_TRACE(c.requested);
        request_.frames = c.requested;
        out_.str("");
        // A new recorder for each case starts the glFinish count from zero.
        zendra::test::gl_recorder rec;
        EXPECT_EQ(render(std::make_shared<zendra::scene>()), zendra::headless::render_ok);
        // Each frame ends with one glFinish.
        EXPECT_EQ(rec.count("glFinish"), c.drawn);
        EXPECT_EQ(out_.str().find("first frame: ") != std::string::npos, c.timings) << out_.str();
        EXPECT_EQ(out_.str().find("median frame: ") != std::string::npos, c.timings);
    }
}

TEST_F(HeadlessRenderJob, MissingSceneOrUnwritableOutputFail) {
    EXPECT_EQ(render(nullptr), zendra::headless::render_failed);
    EXPECT_NE(err_.str().find("no scene"), std::string::npos);

    // The directory does not exist, so the scene is fine but the file cannot be created, and the
    // message has to name the path.
    request_.output_path = testing::TempDir() + "no/such/dir/x.png";
    err_.str("");
    EXPECT_EQ(render(std::make_shared<zendra::scene>()), zendra::headless::render_failed);
    EXPECT_NE(err_.str().find(request_.output_path), std::string::npos) << err_.str();
}

}  // namespace
