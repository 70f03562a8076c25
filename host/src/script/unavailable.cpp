// Built without the script engine: Script nodes are kept in the scene and
// say once why they do nothing.
#include "script/script.h"

namespace zendra::script {

// No engine, no heap: the instance never makes one.
class heap {};


bool scripting_available() { return false; }

instance::instance(node& script, world& w, const limits& l) : node_(script), world_(w), limits_(l) {}
instance::~instance() = default;

const std::string& instance::base_url() const { return node_.type().file; }
std::size_t instance::max_elements() const { return 0; }
std::string instance::where() const {
    std::string w = node_.type().file + ":" + std::to_string(node_.type().line) + ":" +
                    std::to_string(node_.type().column) + ": warning: Script";
    if (!node_.name().empty()) w += " '" + node_.name() + "'";
    return w;
}
void instance::report(const std::string& what) { world_.report(where() + ": " + what); }

bool instance::load() {
    report("not run: this build has no script engine (duktape)");
    return false;
}
void instance::initialize(double) {}
void instance::event_in(int, const field_data&, double) {}
void instance::event_in(const std::string&, const field_data&, double) {}
void instance::events_processed(double) {}
void instance::shutdown(double) {}

}  // namespace zendra::script
