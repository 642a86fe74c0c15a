/** @file A private scratch directory per test, and whole-file helpers. */
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace core_test {

/// A fresh directory under the system's temporary directory, removed with everything in it.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return _path; }
    std::filesystem::path operator/(const std::string& name) const { return _path / name; }

private:
    std::filesystem::path _path;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& content);

/// Names of the entries of `dir`, sorted.
std::vector<std::string> entries(const std::filesystem::path& dir);

bool running_as_root();

}  // namespace core_test
