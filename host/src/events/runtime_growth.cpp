/*
 * Keeps running totals of nodes and text in batches, held through weak pointers so that counting
 * keeps no node alive. The totals run high as nodes die, until prune recounts them from the
 * batches that remain. fits only answers and add does the counting, so a caller asks first and
 * adds afterwards.
 */
#include "events/runtime_growth.h"

#include <algorithm>

namespace zendra::events {

bool runtime_growth::fits(std::size_t count, std::size_t text_bytes, std::string& why) {
    // Pruning walks every batch, so it waits until the totals as they stand would refuse; 24990
    // nodes and 10 more make exactly 25000 and fit.
    if (nodes_ + count > max_nodes || text_bytes_ + text_bytes > max_text_bytes) prune();
    if (nodes_ + count > max_nodes) {
        why = "the world holds " + std::to_string(nodes_) + " nodes made at run time, and " +
              std::to_string(count) + " more would pass the bound of " + std::to_string(max_nodes);
        return false;
    }
    if (text_bytes_ + text_bytes > max_text_bytes) {
        why = "the content made at run time was read from " + std::to_string(text_bytes_ >> 10) +
              " KiB of text, and " + std::to_string(text_bytes >> 10) + " KiB more would pass the bound of " +
              std::to_string(max_text_bytes >> 20) + " MiB";
        return false;
    }
    return true;
}

void runtime_growth::add(const std::vector<node_ptr>& nodes, std::size_t text_bytes) {
    batch b;
    b.nodes.reserve(nodes.size());
    for (const node_ptr& n : nodes) b.nodes.push_back(n);
    b.text_bytes = text_bytes;
    nodes_ += nodes.size();
    text_bytes_ += text_bytes;
    batches_.push_back(std::move(b));
    // A world that makes and drops content every frame keeps only the
    // living batches: looked over whenever the count has doubled.
    if (nodes_ > 2 * pruned_at_ + 1024) prune();
}

void runtime_growth::prune() {
    auto dead = [](const batch& b) {
        // True for an empty batch as well, so text that gave no nodes stops counting here.
        return std::all_of(b.nodes.begin(), b.nodes.end(), [](const std::weak_ptr<node>& n) { return n.expired(); });
    };
    batches_.erase(std::remove_if(batches_.begin(), batches_.end(), dead), batches_.end());
    nodes_ = 0;
    text_bytes_ = 0;
    for (const batch& b : batches_) {
        // One living node keeps its whole batch counted, dead nodes included.
        nodes_ += b.nodes.size();
        text_bytes_ += b.text_bytes;
    }
    pruned_at_ = nodes_;
}

void runtime_growth::clear() {
    batches_.clear();
    nodes_ = 0;
    text_bytes_ = 0;
    pruned_at_ = 0;
}

}  // namespace zendra::events
