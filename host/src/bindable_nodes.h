// The node types whose instances the browser binds (Viewpoint,
// NavigationInfo): concrete classes with behaviour, made by make_node, and
// the binding stack that a set_bind event acts on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "zendra/browser.h"
#include "zendra/node.h"

namespace zendra {

// One VRML97 binding stack; its top is the bound node. A set_bind TRUE
// moves a node to the top, a set_bind FALSE takes it out; the nodes that
// gain or lose the top get isBound (and bindTime) as VRML97 says.
class bind_stack {
public:
    void set_bind(node& n, bool bind, double timestamp);
    node* top() const { return stack_.empty() ? nullptr : stack_.back(); }
    bool contains(const node& n) const;
    // Forgets the nodes not in `present` (they left the scene), without
    // events; the new top, if it changed, is bound.
    void keep_only(const std::vector<node*>& present, double timestamp);
    // Forgets every node without sending events (a new scene).
    void clear() { stack_.clear(); ++changes_; }
    // Counts every change of the top, so a reader can tell that one happened.
    std::uint64_t changes() const { return changes_; }

    // Where isBound and bindTime go (the event model, so that routes carry
    // them on); until set they are only stored on the node.
    using output = std::function<void(node&, const char* event_out, field_data, double)>;
    void on_output(output f) { output_ = std::move(f); }

private:
    void send_is_bound(node& n, bool bound, double timestamp);

    output output_;
    std::vector<node*> stack_;  // the back is the top
    std::uint64_t changes_ = 0;
};

// A node that binds on a stack it is given (none: set_bind does nothing).
class bindable {
public:
    void bind_on(bind_stack* s) { stack_ = s; }
    bind_stack* stack() const { return stack_; }

private:
    bind_stack* stack_ = nullptr;
};

// The set_bind input of a bindable node, which acts on the node's stack.
class set_bind_listener;

class vrml_viewpoint : public viewpoint_node, public bindable {
public:
    explicit vrml_viewpoint(std::shared_ptr<const node_type> type);
    ~vrml_viewpoint() override;

    // orientation and position, then the transforms above the viewpoint.
    const mat4f& viewpoint_matrix() const override;
    void set_navigation_matrix(const mat4f& m) override;
    const mat4f& navigation_matrix() const override { return navigation_; }

    // The product of the transforms above the viewpoint in the scene.
    void set_parent_transform(const mat4f& m);
    float field_of_view() const;
    const std::string& description() const;

    zendra::event_listener& event_listener(const std::string& id) override;

private:
    std::unique_ptr<set_bind_listener> set_bind_;
    mat4f parent_;
    mat4f navigation_;
    mutable mat4f placement_;
    mutable std::uint64_t placement_revision_ = 0;
    mutable bool placement_valid_ = false;
};

class vrml_navigation_info : public navigation_info_node, public bindable {
public:
    explicit vrml_navigation_info(std::shared_ptr<const node_type> type);
    ~vrml_navigation_info() override;

    const std::vector<float>& avatar_size() const override;
    bool headlight() const override;
    float speed() const override;
    const std::vector<std::string>& type() const override;
    float visibility_limit() const override;

    zendra::event_listener& event_listener(const std::string& id) override;

private:
    // The fields as read at `revision_`, VRML97 defaults where absent.
    struct values {
        std::vector<float> avatar_size;
        bool headlight = true;
        float speed = 1.0f;
        std::vector<std::string> type;
        float visibility_limit = 0.0f;
    };
    const values& current() const;

    std::unique_ptr<set_bind_listener> set_bind_;
    mutable values values_;
    mutable std::uint64_t values_revision_ = 0;
};

node_ptr make_viewpoint(std::shared_ptr<const node_type> type);
node_ptr make_navigation_info(std::shared_ptr<const node_type> type);

// Nodes for the browser's own use when a scene has none: a Viewpoint at
// `position` looking down -z with the VRML97 field of view, and a
// NavigationInfo with every VRML97 default. They work whether or not the
// built-in node table knows the types.
std::shared_ptr<vrml_viewpoint> make_default_viewpoint(const vec3f& position);
std::shared_ptr<vrml_navigation_info> make_default_navigation_info();

}  // namespace zendra
