/*
 * Walks a node graph depth first with an explicit stack instead of recursion, so a deep scene
 * doesn't use up the call stack.
 */
#include "script/nodes_below.h"

#include <unordered_set>
#include <utility>

namespace zendra::script {

std::vector<node_ptr> nodes_below(const std::vector<node_ptr>& roots) {
    std::vector<node_ptr> out, stack(roots.rbegin(), roots.rend());
    std::unordered_set<const node*> seen;
    while (!stack.empty()) {
        node_ptr n = std::move(stack.back());
        stack.pop_back();
        // Empty SFNodes are dropped here, and so are nodes already met, which gives shared nodes
        // one entry and ends any cycle.
        if (!n || !seen.insert(n.get()).second) continue;
        out.push_back(n);
        for (std::size_t i = 0; i < n->type().fields.size(); ++i) {
            const field_data& v = n->value(static_cast<int>(i));
            if (const auto* p = std::get_if<node_ptr>(&v)) stack.push_back(*p);
            else if (const auto* many = std::get_if<std::vector<node_ptr>>(&v))
                stack.insert(stack.end(), many->rbegin(), many->rend());
        }
    }
    return out;
}

}  // namespace zendra::script
