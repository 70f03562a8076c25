// Placeholder: replaced by the browser's bindable nodes.
#include "bindable_nodes.h"

#include "zendra/browser.h"

namespace zendra {

namespace {
class placeholder_viewpoint : public viewpoint_node {
public:
    explicit placeholder_viewpoint(std::shared_ptr<const node_type> t) : node(std::move(t)) {}
    const mat4f& viewpoint_matrix() const override { return m_; }
    void set_navigation_matrix(const mat4f& m) override { n_ = m; }
    const mat4f& navigation_matrix() const override { return n_; }

private:
    mat4f m_, n_;
};
}  // namespace

node_ptr make_viewpoint(std::shared_ptr<const node_type> type) {
    return std::make_shared<placeholder_viewpoint>(std::move(type));
}
node_ptr make_navigation_info(std::shared_ptr<const node_type> type) {
    return std::make_shared<node>(std::move(type));
}

}  // namespace zendra
