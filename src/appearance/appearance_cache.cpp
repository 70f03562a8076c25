// The appearance state last sent in a pass.
#include "zendra/gl/appearance_cache.h"

#include <cstring>

namespace zendra::gl {

namespace {

// Bitwise, so that a NaN from a file equals itself and is sent once.
template <class Values>
bool same(const Values& a, const Values& b) {
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

}  // namespace

void appearance_cache::forget() {
    known_ = 0;
    material_known_ = false;
    color_known_ = false;
    texture_known_ = false;
}

bool appearance_cache::needs(capability cap, bool on) {
    const unsigned bit = 1u << cap;
    if ((known_ & bit) && ((on_ & bit) != 0) == on) return false;
    known_ |= bit;
    on_ = on ? (on_ | bit) : (on_ & ~bit);
    return true;
}

bool appearance_cache::needs_material(const material_values& m) {
    if (material_known_ && same(material_, m)) return false;
    material_known_ = true;
    material_ = m;
    return true;
}

bool appearance_cache::needs_color(const color_values& c) {
    if (color_known_ && same(color_, c)) return false;
    color_known_ = true;
    color_ = c;
    return true;
}

bool appearance_cache::needs_texture(long name) {
    if (texture_known_ && texture_ == name) return false;
    texture_known_ = true;
    texture_ = name;
    return true;
}

}  // namespace zendra::gl
