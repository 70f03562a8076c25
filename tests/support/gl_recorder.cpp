// Placeholder: replaced by the interposing recorder.
#include "support/gl_recorder.h"

namespace zendra::test {

namespace {
std::vector<gl_call> no_calls;
}

gl_recorder::gl_recorder() {}
gl_recorder::~gl_recorder() {}
const std::vector<gl_call>& gl_recorder::calls() const { return no_calls; }
void gl_recorder::clear() {}
void gl_recorder::pause() {}
void gl_recorder::resume() {}
std::size_t gl_recorder::count(std::string_view) const { return 0; }
std::vector<gl_call> gl_recorder::named(std::string_view) const { return {}; }
std::vector<std::string> gl_recorder::names() const { return {}; }
std::vector<gl_recorder::primitive> gl_recorder::primitives() const { return {}; }

}  // namespace zendra::test
