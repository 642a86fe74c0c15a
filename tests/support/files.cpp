/*
 * Gives tests a scratch folder that cleans up after itself, and helpers that read, write and list
 * files in it. Failures throw, except in the destructor and in the reader that returns an empty
 * string.
 */
#include "tests/support/files.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <stdlib.h>
#include <unistd.h>

namespace support {
namespace fs = std::filesystem;

ScratchDir::ScratchDir(std::string_view prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the X's inside the buffer itself, so pattern holds the real path
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
    _path = pattern;
}

ScratchDir::~ScratchDir() {
    // A test may have made parts read-only; without write permission on them an ordinary user
    // could not delete what they hold.
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(_path, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        // The iterator opens a folder only when it is incremented past it, so the permissions
        // added here come in time for the descent.
        if (it->is_directory(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(_path, ignored);
}

GameDir::GameDir() : ScratchDir("tarvelune-e2e") { fs::create_directory(work()); }

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string read_file_or_empty(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // When the open failed, the begin iterator already equals the end one, which gives "".
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& content) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // Flushing brings out errors still hidden by buffering; a failed open also ends here.
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order.
    std::sort(names.begin(), names.end());
    return names;
}

bool running_as_root() { return ::geteuid() == 0; }

}  // namespace support
