/** @file A fresh temporary directory per test: the game's working directory and its captured output. */
#pragma once

#include <filesystem>
#include <string>

namespace e2e {

class ScratchDir {
public:
    /// Makes /tmp/tarvelune-e2e-XXXXXX with an empty work/ inside it.
    ScratchDir();
    /// Removes everything, read-only parts included.
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& root() const { return _root; }
    /// The game's working directory.
    std::filesystem::path work() const { return _root / "work"; }
    std::filesystem::path data_dir() const { return work() / "data"; }
    std::filesystem::path save_file() const { return data_dir() / "historique.json"; }

private:
    std::filesystem::path _root;
};

/// The whole file, byte for byte; "" when it cannot be read.
std::string read_file(const std::filesystem::path& path);

/// Replaces the file's content, making its directory first.
void write_file(const std::filesystem::path& path, const std::string& content);

}  // namespace e2e
