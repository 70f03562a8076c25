// How much a world has grown at run time: the nodes that scripts made
// (createVrmlFromString, createVrmlFromURL, new SFNode) and the text they
// were read from, counted while any of them lives. A world that keeps
// making content is refused more once the living part passes its bounds,
// and goes on with what it has.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "zendra/node.h"

namespace zendra::events {

class runtime_growth {
public:
    // Nodes made at run time that may live at once, world-wide.
    static constexpr std::size_t max_nodes = 25000;
    // Text read at run time whose nodes may live at once, world-wide.
    static constexpr std::size_t max_text_bytes = std::size_t(16) << 20;

    // Whether `count` more nodes read from `text_bytes` of text fit; when
    // not, `why` says which bound they cross.
    bool fits(std::size_t count, std::size_t text_bytes, std::string& why);
    // Counts the nodes (every node of a batch, all made together) as living.
    void add(const std::vector<node_ptr>& nodes, std::size_t text_bytes);
    void clear();

    std::size_t living_nodes() const { return nodes_; }

private:
    struct batch {
        std::vector<std::weak_ptr<node>> nodes;
        std::size_t text_bytes = 0;
    };
    // Forgets the batches none of whose nodes lives any more.
    void prune();

    std::vector<batch> batches_;
    std::size_t nodes_ = 0;
    std::size_t text_bytes_ = 0;
    std::size_t pruned_at_ = 0;  // nodes_ after the last prune
};

}  // namespace zendra::events
