#pragma once

#include <string>
#include <string_view>

#include "world/base/error.hpp"

namespace cloudhop {

// Reads a whole file into memory. A missing file gives an error of kind
// NotFound, so callers can treat "no file yet" apart from real failures.
Result<std::string> ReadWholeFile(const std::string& path);

// Writes a file that the user saves, so that a failure never leaves it half
// written: the bytes go to a temporary file in the same folder, which is
// synced and renamed over the old one (through a symbolic link, onto the
// file it points to). The old file keeps its permission bits; a new one gets
// 0644 (less the umask). An existing file that the user may not write is
// refused, never replaced. When the folder takes no new file but the file
// itself is writable, it is rewritten in place and synced. Errors name the
// file that failed.
Result<> WriteFileSafely(const std::string& path, std::string_view data);

}  // namespace cloudhop
