// Placeholder: implemented by the host's owner.
#include "zendra/browser.h"

#include <chrono>

#include "zendra/viewer.h"

namespace zendra {

browser::browser() = default;
browser::~browser() = default;

void browser::attach(zendra::viewer* v) {
    if (viewer_) viewer_->browser_ = nullptr;
    viewer_ = v;
    if (v) v->browser_ = this;
}

void browser::render() {}
bool browser::update(double) { return false; }
double browser::delta() const { return 0.1; }

double browser::current_time() {
    using clock = std::chrono::system_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

}  // namespace zendra
