#include "zendra/node.h"

namespace zendra {

namespace {
// One counter for all nodes, so revisions order changes across the scene.
std::uint64_t revision_counter = 0;
std::uint64_t next_revision() { return ++revision_counter; }
}  // namespace

node_cache::~node_cache() = default;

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

node::~node() = default;

const field_data* node::find(std::string_view field) const {
    const int i = type_->field_index(field);
    return i < 0 ? nullptr : &values_[static_cast<std::size_t>(i)];
}

bool node::set(std::string_view field, field_data value) {
    return set(type_->field_index(field), std::move(value));
}

bool node::set(int index, field_data value) {
    if (index < 0 || static_cast<std::size_t>(index) >= values_.size()) return false;
    if (values_[static_cast<std::size_t>(index)].index() != value.index()) return false;
    values_[static_cast<std::size_t>(index)] = std::move(value);
    touch();
    return true;
}

bool node::store_output(int index, field_data value) {
    if (index < 0 || static_cast<std::size_t>(index) >= values_.size()) return false;
    field_data& slot = values_[static_cast<std::size_t>(index)];
    if (slot.index() != value.index()) return false;
    slot = std::move(value);
    return true;
}

void node::touch() { revision_ = next_revision(); }

zendra::event_listener& node::event_listener(const std::string&) { return null_listener_; }

}  // namespace zendra
