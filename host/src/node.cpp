#include "zendra/node.h"

namespace zendra {

namespace {
// One counter for all nodes, so revisions order changes across the scene.
std::uint64_t revision_counter = 0;
// Incremented before it is returned, so the first revision handed out is 1. The counter is not
// atomic: nodes must not be made or changed from two threads at once.
std::uint64_t next_revision() { return ++revision_counter; }
}  // namespace

node_cache::~node_cache() = default;
void node_cache::touched(const node&, int) {}

std::uint64_t node::latest_revision() { return revision_counter; }

int node_type::field_index(std::string_view field) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == field) return static_cast<int>(i);
    return -1;
}

node::node(std::shared_ptr<const node_type> type) : type_(std::move(type)) {
    values_.reserve(type_->fields.size());
    for (const field_decl& f : type_->fields) values_.push_back(f.default_value);
    revision_ = next_revision();
}

std::string source_place::to_string() const {
    if (!file) return {};
    if (line <= 0) return *file;
    return *file + ":" + std::to_string(line) + ":" + std::to_string(column);
}

std::string node::describe() const {
    std::string out = place_.to_string();
    if (!out.empty()) out += ": ";
    out += type_->name;
    if (!name_.empty()) out += " '" + name_ + "'";
    return out;
}

namespace {
void take_last_owned(field_data& v, std::vector<node_ptr>& out) {
    if (auto* one = std::get_if<node_ptr>(&v)) {
        if (*one && one->use_count() == 1) out.push_back(std::move(*one));
    } else if (auto* many = std::get_if<std::vector<node_ptr>>(&v)) {
        for (node_ptr& c : *many)
            if (c && c.use_count() == 1) out.push_back(std::move(c));
    }
}
}  // namespace

// Children held by no one else would die inside this destructor, a stack
// frame or more per level of nesting, which a deep enough scene (one that
// scripts grew, say) would overflow. They are taken out instead, each
// one's own such children taken out before it dies, so every destructor
// below this one finds nothing left to recurse into.
node::~node() {
    std::vector<node_ptr> pending;
    for (field_data& v : values_) take_last_owned(v, pending);
    while (!pending.empty()) {
        node_ptr n = std::move(pending.back());
        pending.pop_back();
        for (field_data& v : n->values_) take_last_owned(v, pending);
        n.reset();
    }
}

const field_data* node::find(std::string_view field) const {
    const int i = type_->field_index(field);
    return i < 0 ? nullptr : &values_[static_cast<std::size_t>(i)];
}

bool node::set(std::string_view field, field_data value) {
    return set(type_->field_index(field), std::move(value));
}

namespace {

// The value of field `index` when a value of `value`'s type may go there;
// null otherwise.
field_data* slot_for(std::vector<field_data>& values, int index, const field_data& value) {
    // The sign is tested before the cast: -1 from a failed name lookup would become a huge size_t.
    if (index < 0 || static_cast<std::size_t>(index) >= values.size()) return nullptr;
    field_data& slot = values[static_cast<std::size_t>(index)];
    return slot.index() == value.index() ? &slot : nullptr;
}

}  // namespace

bool node::set(int index, const field_data& value) {
    field_data* slot = slot_for(values_, index, value);
    if (!slot) return false;
    *slot = value;
    changed(index);
    return true;
}

bool node::set(int index, field_data&& value) {
    field_data* slot = slot_for(values_, index, value);
    if (!slot) return false;
    *slot = std::move(value);
    changed(index);
    return true;
}

bool node::store_output(int index, const field_data& value) {
    field_data* slot = slot_for(values_, index, value);
    if (!slot) return false;
    *slot = value;
    return true;
}

bool node::store_output(int index, field_data&& value) {
    field_data* slot = slot_for(values_, index, value);
    if (!slot) return false;
    *slot = std::move(value);
    return true;
}

void node::changed(int field) {
    revision_ = next_revision();
    // Whoever derived data from the node hears of it at once, so that a
    // frame re-derives only what the change can reach.
    if (cache_) cache_->touched(*this, field);
}

bool node::written(std::string_view field) const { return written(type_->field_index(field)); }

bool node::written(int index) const {
    if (index < 0) return false;
    if (index < written_bits) return (written_ >> index) & 1u;
    const std::size_t beyond = static_cast<std::size_t>(index - written_bits);
    return beyond < written_beyond_.size() && written_beyond_[beyond];
}

void node::mark_written(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= values_.size()) return;
    if (index < written_bits) {
        written_ |= std::uint64_t{1} << index;
        return;
    }
    const std::size_t beyond = static_cast<std::size_t>(index - written_bits);
    if (written_beyond_.size() <= beyond) written_beyond_.resize(beyond + 1, false);
    written_beyond_[beyond] = true;
}

zendra::event_listener& node::event_listener(const std::string&) { return null_listener_; }

}  // namespace zendra
