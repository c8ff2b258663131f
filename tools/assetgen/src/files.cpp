/*
 * Reads whole files as bytes and rewrites a file only when its content would change, creating
 * parent directories first.
 */
#include "files.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace cloudhop::assetgen {

std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file gives nullopt, which write_if_changed treats as differing.
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_if_changed(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // Identical bytes return false and leave the file untouched.
    if (auto old = read_file(path); old && *old == bytes) return false;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also lands here, because write on a stream that failed to open leaves it
    // failed.
    if (!out) throw std::runtime_error("cannot write " + path.string());
    return true;
}

}  // namespace cloudhop::assetgen
