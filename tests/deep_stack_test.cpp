// Nesting never runs the stack out, whatever stack the caller has: the
// reader runs on a stack of its own, and a scene however deep is freed
// one node after another. Each case runs on a thread of a small stack,
// where the recursion it guards against would overflow at once.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "zendra/node.h"
#include "zendra/scene_builder.h"
#include "zendra/vrml_reader.h"

namespace {

constexpr std::size_t small_stack = std::size_t(256) << 10;

void* run_job(void* job) {
    (*static_cast<std::function<void()>*>(job))();
    return nullptr;
}

void on_small_stack(std::function<void()> job) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, small_stack), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, run_job, &job), 0);
    pthread_attr_destroy(&attr);
    pthread_join(thread, nullptr);
}

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(DeepStack, ADeepWorldIsRefusedAtItsPlaceFromASmallStack) {
    struct depth_case {
        int depth;
        bool read;
    } cases[] = {{999, true}, {100000, false}};
    for (const depth_case& c : cases) {
        zendra::read_result r;
        on_small_stack([&] {
            r = zendra::read_vrml_string("#VRML V2.0 utf8\n" + repeated("Group { children [ ", c.depth) +
                                             repeated("] } ", c.depth),
                                         "deep.wrl");
        });
        EXPECT_EQ(bool(r.scene), c.read) << c.depth;
        if (!c.read) {
            ASSERT_FALSE(r.diagnostics.empty());
            EXPECT_EQ(r.diagnostics.front().to_string(),
                      "deep.wrl:2:19020: error: nodes nest deeper than 1000 levels");
        }
    }
}

TEST(DeepStack, AChainOfAMillionNodesIsFreedOnASmallStack) {
    // Deeper than any file may nest: a script can grow a scene this way.
    constexpr int depth = 1000000;
    zendra::node_ptr top = zendra::build::make_group({});
    zendra::node* bottom = top.get();
    for (int i = 0; i < depth; ++i) {
        zendra::node_ptr below = zendra::build::make_group({});
        bottom->set("children", std::vector<zendra::node_ptr>{below});
        bottom = below.get();
    }
    // A node held elsewhere too outlives its parent.
    zendra::node_ptr kept = zendra::build::make_transform(zendra::vec3f());
    bottom->set("children", std::vector<zendra::node_ptr>{kept});
    on_small_stack([&] { top.reset(); });
    EXPECT_FALSE(top);
    EXPECT_EQ(kept.use_count(), 1);
    EXPECT_EQ(kept->type().name, "Transform");
}

}  // namespace
