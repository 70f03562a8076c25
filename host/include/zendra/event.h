// Field values that travel as events, and the listeners that take them.
#pragma once

#include "zendra/cxx_standard.h"

namespace zendra {

class node;

class field_value {
public:
    virtual ~field_value();
};

class sfbool : public field_value {
public:
    explicit sfbool(bool value = false) : value_(value) {}
    ~sfbool() override;
    bool value() const { return value_; }

private:
    bool value_;
};

// The receiving end of one event input of a node.
class event_listener {
public:
    explicit event_listener(zendra::node& n) : node_(n) {}
    virtual ~event_listener();
    zendra::node& node() const { return node_; }

private:
    zendra::node& node_;
};

template <class FieldValue>
class field_value_listener : public event_listener {
public:
    using event_listener::event_listener;
    virtual void deliver_event(const FieldValue& value, double timestamp) = 0;
};

}  // namespace zendra
