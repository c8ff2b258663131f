#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace cloudhop::assetgen {

std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path);
// Leaves the file (and its timestamp) alone when it already holds these bytes.
// Returns true when the file was written.
bool write_if_changed(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace cloudhop::assetgen
