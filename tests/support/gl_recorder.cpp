/*
 * Keeps a process-wide list of live recorders and copies each reported GL call into every one that
 * is not paused. Constructing a recorder adds it to the list and destroying it takes it out, so
 * scope decides what it sees. A call arrives through record, and a returned value follows through
 * record_result, which must come before the next record. The query methods then work on the
 * recorder's own stored calls.
 */
#include "support/gl_recorder.h"

#include <algorithm>

namespace zendra::test {

namespace {

// The recorders alive now, oldest first. One thread: the one with the
// context current, as for the viewer itself. Never destroyed, so that GL
// calls made by static destructors at exit still find it.
std::vector<gl_recorder*>& live_recorders() {
    static auto* recorders = new std::vector<gl_recorder*>;
    return *recorders;
}

bool is_vertex_call(const std::string& name) { return name.rfind("glVertex", 0) == 0; }

}  // namespace

gl_recorder::gl_recorder() { live_recorders().push_back(this); }

gl_recorder::~gl_recorder() {
    auto& recorders = live_recorders();
    // Matches by address and keeps the others in order, so recorders may be destroyed in any
    // order.
    recorders.erase(std::remove(recorders.begin(), recorders.end(), this), recorders.end());
}

bool gl_recorder::recording() {
    const auto& recorders = live_recorders();
    return std::any_of(recorders.begin(), recorders.end(),
                       [](const gl_recorder* r) { return !r->paused_; });
}

void gl_recorder::record(const char* name, std::vector<double> args) {
    for (gl_recorder* r : live_recorders())
        if (!r->paused_) r->calls_.push_back(gl_call{name, args, 0.0});
}

void gl_recorder::record_result(double result) {
    // A recorder with no calls, such as one just cleared, is skipped because back() needs an
    // element.
    for (gl_recorder* r : live_recorders())
        if (!r->paused_ && !r->calls_.empty()) r->calls_.back().result = result;
}

// The reference is to the growing vector: a further recorded GL call can invalidate elements and
// iterators taken from it.
const std::vector<gl_call>& gl_recorder::calls() const { return calls_; }
void gl_recorder::clear() { calls_.clear(); }
void gl_recorder::pause() { paused_ = true; }
void gl_recorder::resume() { paused_ = false; }

// Matches the whole name, so "glVertex" does not count glVertex3f.
std::size_t gl_recorder::count(std::string_view name) const {
    return static_cast<std::size_t>(std::count_if(
        calls_.begin(), calls_.end(), [&](const gl_call& c) { return c.name == name; }));
}

std::vector<gl_call> gl_recorder::named(std::string_view name) const {
    std::vector<gl_call> found;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(found),
                 [&](const gl_call& c) { return c.name == name; });
    return found;
}

std::vector<std::string> gl_recorder::names() const {
    std::vector<std::string> all;
    all.reserve(calls_.size());
    for (const gl_call& c : calls_) all.push_back(c.name);
    return all;
}

std::vector<gl_recorder::primitive> gl_recorder::primitives() const {
    std::vector<primitive> found;
    bool inside = false;
    for (const gl_call& c : calls_) {
        if (c.name == "glBegin") {
            // For example, glBegin(4), glVertex2f(1, 2), glEnd gives mode 4 with the one vertex
            // {1, 2, 0}.
            found.push_back(primitive{static_cast<int>(c.arg(0)), {}});
            inside = true;
        } else if (c.name == "glEnd") {
            inside = false;
        } else if (inside && is_vertex_call(c.name)) {
            // glVertex2* has no z: the position is in the z = 0 plane.
            found.back().vertices.push_back({c.arg(0), c.arg(1), c.arg(2)});
        }
    }
    return found;
}

}  // namespace zendra::test
