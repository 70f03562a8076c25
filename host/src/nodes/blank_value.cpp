/*
 * Turns a field_type known at run time into a default-constructed field_data, testing every
 * alternative's index against it; the enum's order must match the variant's.
 */
#include "nodes/blank_value.h"

#include <utility>

namespace zendra {

namespace {

template <std::size_t... I>
field_data blank_of(field_type t, std::index_sequence<I...>) {
    field_data result;
    ((static_cast<std::size_t>(t) == I ? (void)(result = field_data(std::in_place_index<I>)) : (void)0),
     ...);
    return result;
}

}  // namespace

field_data blank_value(field_type type) {
    return blank_of(type, std::make_index_sequence<std::variant_size_v<field_data>>{});
}

}  // namespace zendra
