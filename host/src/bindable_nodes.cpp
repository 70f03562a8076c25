// Viewpoint and NavigationInfo nodes, and the binding stack their set_bind
// events act on.
#include "bindable_nodes.h"

#include <algorithm>

#include "field_access.h"
#include "zendra/scene.h"

namespace zendra {

namespace {

// VRML97 defaults of the fields the browser reads.
constexpr float default_field_of_view = 0.785398f;
const vec3f default_viewpoint_position(0.0f, 0.0f, 10.0f);
// Collision distance, eye height and step height, in that order; the same three numbers are the
// defaults in navigation_sizes.
const std::vector<float> default_avatar_size{0.25f, 1.6f, 0.75f};
constexpr float default_speed = 1.0f;
const std::vector<std::string> default_navigation_type{"WALK", "ANY"};

// The types of the browser's own default nodes, for when the node table
// does not know them: just the fields the browser reads.
std::shared_ptr<const node_type> own_type(const char* name, std::vector<field_decl> fields) {
    // A type from the table wins and `fields` is then dropped unused, so a default node normally
    // has the same type as one read from a file.
    if (auto t = find_node_type(name)) return t;
    auto t = std::make_shared<node_type>();
    t->name = name;
    t->fields = std::move(fields);
    return t;
}

// The 0.0 has to be a double: 0.0f would select the float alternative of field_data, which stands
// for sffloat and not sftime.
std::vector<field_decl> bindable_events() {
    return {{"set_bind", field_type::sfbool, field_access::event_in, false},
            {"isBound", field_type::sfbool, field_access::event_out, false},
            {"bindTime", field_type::sftime, field_access::event_out, 0.0}};
}

}  // namespace

// --- bind_stack ------------------------------------------------------------

void bind_stack::send_is_bound(node& n, bool bound, double timestamp) {
    // With an output set, the events go through it and the node is not written here. Without one
    // the values go straight into the node, and each successful set advances its revision.
    // bindTime goes out only on binding, so an unbound node keeps the time it was last bound.
    if (output_) {
        output_(n, "isBound", field_data(bound), timestamp);
        if (bound) output_(n, "bindTime", field_data(timestamp), timestamp);
        return;
    }
    n.set("isBound", field_data(bound));
    if (bound) n.set("bindTime", field_data(timestamp));
}

bool bind_stack::contains(const node& n) const {
    return std::find(stack_.begin(), stack_.end(), &n) != stack_.end();
}

// The back of the stack is the bound node. With A below B, binding A takes it out of the middle
// and pushes it again, giving B, A: B hears isBound FALSE, then A hears TRUE. Binding A once more
// does nothing. Unbinding A then uncovers B, which hears TRUE with a new bindTime.
void bind_stack::set_bind(node& n, bool bind, double timestamp) {
    node* const old_top = top();
    if (bind) {
        if (old_top == &n) return;
        // Removing the node first keeps it on the stack at most once, so a single unbind takes it
        // off completely.
        stack_.erase(std::remove(stack_.begin(), stack_.end(), &n), stack_.end());
        stack_.push_back(&n);
        // Events go out after the stack has changed, so whoever reads top() in response sees the
        // new node. The old top cannot be `n` here, because that case returned above.
        if (old_top) send_is_bound(*old_top, false, timestamp);
        send_is_bound(n, true, timestamp);
        ++changes_;
        return;
    }
    if (!contains(n)) return;
    stack_.erase(std::remove(stack_.begin(), stack_.end(), &n), stack_.end());
    if (old_top != &n) return;  // a node below the top leaves quietly
    send_is_bound(n, false, timestamp);
    if (node* t = top()) send_is_bound(*t, true, timestamp);
    // Counts changes of the top only; a bind or unbind that leaves the top as it was returns
    // before this.
    ++changes_;
}

// Drops the nodes that are not in `present`, keeping the order of the rest. From A, B, C with C on
// top, losing B changes nothing visible, while losing C binds B. Removed nodes are only compared
// by address, never dereferenced, so they may already be destroyed.
void bind_stack::keep_only(const std::vector<node*>& present, double timestamp) {
    node* const old_top = top();
    auto gone = [&present](node* n) {
        return std::find(present.begin(), present.end(), n) == present.end();
    };
    stack_.erase(std::remove_if(stack_.begin(), stack_.end(), gone), stack_.end());
    if (top() == old_top) return;
    // The old top may be gone for good: no event to it.
    if (node* t = top()) send_is_bound(*t, true, timestamp);
    // Counted even when the stack has become empty and no node was told anything.
    ++changes_;
}

// --- the set_bind listener shared by both node classes -------------------------

class set_bind_listener : public field_value_listener<sfbool> {
public:
    set_bind_listener(zendra::node& n, bindable& b) : field_value_listener(n), bindable_(b) {}
    // A node that has not been given a stack ignores the event.
    void deliver_event(const sfbool& value, double timestamp) override {
        bind_stack* s = bindable_.stack();
        if (!s) return;
        // Read before set_bind moves the top: a TRUE sent to the viewpoint already bound must not
        // throw away the user's navigation.
        const zendra::node* before = s->top();
        s->set_bind(node(), value.value(), timestamp);
        // A viewpoint that comes to the top shows as its file places it:
        // where the user had navigated from it before is forgotten.
        if (s->top() == &node() && before != &node())
            if (auto* vp = dynamic_cast<viewpoint_node*>(&node())) vp->set_navigation_matrix(mat4f());
    }

private:
    bindable& bindable_;
};

// --- vrml_viewpoint ------------------------------------------------------------

vrml_viewpoint::vrml_viewpoint(std::shared_ptr<const node_type> type)
    : node(std::move(type)), set_bind_(std::make_unique<set_bind_listener>(*this, *this)) {}

vrml_viewpoint::~vrml_viewpoint() = default;

const mat4f& vrml_viewpoint::viewpoint_matrix() const {
    // The revision covers changes of the node's own fields, the flag covers the parent matrix,
    // which is no field and leaves the revision alone. The product runs from the viewpoint's own
    // orientation out to its parent, and the order matters.
    if (!placement_valid_ || placement_revision_ != revision()) {
        const rotation orientation = field_or(*this, "orientation", rotation());
        const vec3f position = field_or(*this, "position", default_viewpoint_position);
        placement_ = mat4f::rotation(orientation) * mat4f::translation(position) * parent_;
        placement_revision_ = revision();
        placement_valid_ = true;
    }
    return placement_;
}

// Kept apart from viewpoint_matrix(), which does not include it, so the cached placement stays
// valid.
void vrml_viewpoint::set_navigation_matrix(const mat4f& m) { navigation_ = m; }

void vrml_viewpoint::set_parent_transform(const mat4f& m) {
    // An unchanged parent keeps the cached placement, so setting the same matrix repeatedly costs
    // only the comparison.
    if (m == parent_) return;
    parent_ = m;
    placement_valid_ = false;
}

float vrml_viewpoint::field_of_view() const {
    return field_or(*this, "fieldOfView", default_field_of_view);
}

const std::string& vrml_viewpoint::description() const { return get<std::string>("description"); }

zendra::event_listener& vrml_viewpoint::event_listener(const std::string& id) {
    if (id == "set_bind") return *set_bind_;
    return node::event_listener(id);
}

// --- vrml_navigation_info ------------------------------------------------------

vrml_navigation_info::vrml_navigation_info(std::shared_ptr<const node_type> type)
    : node(std::move(type)), set_bind_(std::make_unique<set_bind_listener>(*this, *this)) {}

vrml_navigation_info::~vrml_navigation_info() = default;

const vrml_navigation_info::values& vrml_navigation_info::current() const {
    // One revision guards all five values, so a change of any field reads them all again. The
    // references handed out by the accessors below point into values_ and show the new contents
    // after such a refresh.
    if (values_revision_ != revision()) {
        const node& self = *this;
        values_.avatar_size = field_or(self, "avatarSize", default_avatar_size);
        values_.headlight = field_or(self, "headlight", true);
        values_.speed = field_or(self, "speed", default_speed);
        values_.type = field_or(self, "type", default_navigation_type);
        values_.visibility_limit = field_or(self, "visibilityLimit", 0.0f);
        values_revision_ = revision();
    }
    return values_;
}

const std::vector<float>& vrml_navigation_info::avatar_size() const { return current().avatar_size; }
bool vrml_navigation_info::headlight() const { return current().headlight; }
float vrml_navigation_info::speed() const { return current().speed; }
// Hides node::type(): on this class type() gives the navigation types, and the node type has to be
// asked for through a node reference.
const std::vector<std::string>& vrml_navigation_info::type() const { return current().type; }
float vrml_navigation_info::visibility_limit() const { return current().visibility_limit; }

zendra::event_listener& vrml_navigation_info::event_listener(const std::string& id) {
    if (id == "set_bind") return *set_bind_;
    return node::event_listener(id);
}

// --- factories -------------------------------------------------------------------

node_ptr make_viewpoint(std::shared_ptr<const node_type> type) {
    return std::make_shared<vrml_viewpoint>(std::move(type));
}

node_ptr make_navigation_info(std::shared_ptr<const node_type> type) {
    return std::make_shared<vrml_navigation_info>(std::move(type));
}

std::shared_ptr<vrml_viewpoint> make_default_viewpoint(const vec3f& position) {
    std::vector<field_decl> fields{
        {"fieldOfView", field_type::sffloat, field_access::exposed_field, default_field_of_view},
        {"orientation", field_type::sfrotation, field_access::exposed_field, rotation()},
        {"position", field_type::sfvec3f, field_access::exposed_field, default_viewpoint_position},
        {"description", field_type::sfstring, field_access::field, std::string()}};
    for (field_decl& e : bindable_events()) fields.push_back(std::move(e));
    auto vp = std::make_shared<vrml_viewpoint>(own_type("Viewpoint", std::move(fields)));
    // Needed even though the type has a default position, since `position` may differ from it. The
    // set succeeds only because the fallback type declares the field too.
    vp->set("position", position);
    return vp;
}

std::shared_ptr<vrml_navigation_info> make_default_navigation_info() {
    // The bind events are enough here, as current() supplies a default for each field it reads.
    std::vector<field_decl> fields = bindable_events();
    return std::make_shared<vrml_navigation_info>(own_type("NavigationInfo", std::move(fields)));
}

}  // namespace zendra
