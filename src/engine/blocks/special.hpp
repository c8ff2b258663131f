#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace cloudhop::blocks {

// A special block that can still be bumped is named base + "_active".
// Returns the base and true for such a name, else "" and false.
std::pair<std::string, bool> ActiveSpecialBlockBase(std::string_view name);

}  // namespace cloudhop::blocks
