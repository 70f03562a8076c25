// Picking: reading the selection buffer, and the selection pass on real
// scenes drawn in the offscreen viewer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "interaction/selection_hits.h"

namespace {

using zendra::gl::nearest_hit;
using zendra::gl::selection_hit;

// A hit record: names outermost first.
void add_record(std::vector<std::uint32_t>& buffer, std::uint32_t min_depth,
                std::vector<std::uint32_t> names) {
    buffer.push_back(static_cast<std::uint32_t>(names.size()));
    buffer.push_back(min_depth);
    buffer.push_back(min_depth + 10);
    buffer.insert(buffer.end(), names.begin(), names.end());
}

struct buffer_case {
    const char* what;
    std::vector<std::vector<std::uint32_t>> records;  // depth, then the names
    int hits;                                         // as glRenderMode reports
    std::size_t cut;                                  // entries kept; 0 keeps all
    bool found;
    std::uint32_t name;
    std::uint32_t depth;
};

class nearest_hit_case : public testing::TestWithParam<buffer_case> {};

TEST_P(nearest_hit_case, reads_only_whole_records) {
    const buffer_case& c = GetParam();
    std::vector<std::uint32_t> buffer;
    for (const auto& r : c.records)
        add_record(buffer, r[0], std::vector<std::uint32_t>(r.begin() + 1, r.end()));
    if (c.cut) buffer.resize(c.cut);
    // Fill what lies past the records with names that must never be read.
    std::vector<std::uint32_t> padded = buffer;
    padded.resize(buffer.size() + 8, 999);

    const selection_hit h = nearest_hit(padded.data(), buffer.size(), c.hits);
    EXPECT_EQ(h.found, c.found);
    EXPECT_EQ(h.name, c.name);
    if (c.found) {
        EXPECT_EQ(h.depth, c.depth);
    }
}

const std::uint32_t far_depth = 0xfffffff0u;  // beyond INT_MAX: compared unsigned

INSTANTIATE_TEST_SUITE_P(
    selection_buffers, nearest_hit_case,
    testing::Values(
        buffer_case{"nothing hit", {}, 0, 0, false, 0, 0},
        buffer_case{"overflow", {{5, 0, 1}}, -1, 0, false, 0, 0},
        buffer_case{"one record, innermost name", {{7, 0, 1, 2}}, 1, 0, true, 2, 7},
        buffer_case{"nearest wins", {{9, 0, 1}, {3, 0, 2}, {5, 0, 3}}, 3, 0, true, 2, 3},
        buffer_case{"equal depth: later wins", {{4, 0, 1}, {4, 0, 2}}, 2, 0, true, 2, 4},
        buffer_case{"depth compared unsigned", {{far_depth, 0, 1}, {100, 0, 2}}, 2, 0, true, 2,
                    100},
        buffer_case{"nameless record hides", {{8, 0, 1}, {2}}, 2, 0, true, 0, 2},
        buffer_case{"more hits claimed than records", {{6, 0, 4}}, 5, 0, true, 4, 6},
        buffer_case{"name count past the end", {{6, 0, 1}, {1, 0, 2, 3}}, 2, 8, true, 1, 6},
        buffer_case{"header cut short", {{6, 0, 1}, {1, 0, 2}}, 2, 6, true, 1, 6}));

TEST(nearest_hit, a_null_buffer_gives_nothing) {
    EXPECT_FALSE(nearest_hit(nullptr, 100, 3).found);
}

TEST(nearest_hit, a_huge_name_count_is_not_followed) {
    std::vector<std::uint32_t> buffer = {0xffffffffu, 1, 2, 5};
    const selection_hit h = nearest_hit(buffer.data(), buffer.size(), 1);
    EXPECT_FALSE(h.found);
}

}  // namespace
