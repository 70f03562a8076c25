// Whether an interpolator's keyValue fits its key, for the interpolators
// themselves and for the reader's warning where the node is written.
#pragma once

#include <cstddef>
#include <string>

#include "zendra/node.h"

namespace zendra::events {

// True for the six interpolator types with the fields they need.
bool interpolator_kind(const node_type& t);

// Values per key: 1 for the single-valued ones when the counts are equal,
// keyValue / key for Coordinate and Normal (`many`) when it divides evenly;
// 0 when they do not fit or there are no keys.
std::size_t values_per_key(std::size_t keys, std::size_t values, bool many);

// A message for an interpolator whose key and keyValue do not fit; empty
// when they do (or the node is no interpolator).
std::string key_mismatch(const node& n);

}  // namespace zendra::events
