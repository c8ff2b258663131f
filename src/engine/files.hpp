#pragma once

#include <string>

#include "engine/error.hpp"

namespace cloudhop {

// Reads a whole file into memory. A missing file gives an error of kind
// NotFound, so callers can treat "no file yet" apart from real failures.
Result<std::string> ReadWholeFile(const std::string& path);

}  // namespace cloudhop
