/*
 * Tells the names of special blocks that can still be bumped from other names by their ending.
 */
#include "world/play/blocks/special.hpp"

namespace cloudhop::blocks {

std::pair<std::string, bool> ActiveSpecialBlockBase(std::string_view name) {
    constexpr std::string_view suffix = "_active";
    if (!name.ends_with(suffix)) return {std::string(), false};
    // A name that is just "_active" gives an empty base and true.
    return {std::string(name.substr(0, name.size() - suffix.size())), true};
}

}  // namespace cloudhop::blocks
