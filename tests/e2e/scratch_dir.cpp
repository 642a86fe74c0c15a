/*
 * Ties a uniquely named temporary directory to an object's lifetime, and moves whole files to and
 * from strings in binary mode.
 */
#include "tests/e2e/scratch_dir.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace e2e {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    // mkdtemp replaces the X's in place, so the pattern must be writable and holds the real name
    // afterwards.
    std::string pattern = (fs::temp_directory_path() / "tarvelune-e2e-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
    _root = pattern;
    fs::create_directory(work());
}

ScratchDir::~ScratchDir() {
    // A test may have made parts read-only; without write permission on them an ordinary user
    // could not delete what they hold.
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(_root, ignored)) {
        // The iterator yields a directory before descending into it, so these rights are in place
        // when the next step opens it.
        if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(_root, ignored);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // Flushing here brings out a failed open or write while it can still be thrown.
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace e2e
