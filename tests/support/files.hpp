/** @file Scratch folders removed with everything in them, and whole files read and written. */
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace support {

/// A fresh folder under the system's temporary folder, removed with everything in it, read-only
/// parts included.
class ScratchDir {
public:
    /// Makes <temp>/<prefix>-XXXXXX.
    explicit ScratchDir(std::string_view prefix = "tarvelune");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return _path; }
    std::filesystem::path operator/(const std::string& name) const { return _path / name; }

private:
    std::filesystem::path _path;
};

/// The farm's save file, for a game whose working folder is `work`.
inline std::filesystem::path save_file_in(const std::filesystem::path& work) {
    return work / "data" / "historique.json";
}

/// A scratch folder for a game: an empty work/ inside it is the game's working folder, and the
/// folder itself holds what the test keeps beside the game (its captured output).
class GameDir : public ScratchDir {
public:
    GameDir();

    const std::filesystem::path& root() const { return path(); }
    /// The game's working directory.
    std::filesystem::path work() const { return path() / "work"; }
    std::filesystem::path data_dir() const { return work() / "data"; }
    std::filesystem::path save_file() const { return save_file_in(work()); }
};

/// The whole file, byte for byte. Throws std::runtime_error when it cannot be read.
std::string read_file(const std::filesystem::path& path);

/// The whole file, or "" when it cannot be read (it does not exist, say).
std::string read_file_or_empty(const std::filesystem::path& path);

/// Replaces the file's content, making its folder first. Throws std::runtime_error on failure.
void write_file(const std::filesystem::path& path, const std::string& content);

/// Names of the entries of `dir`, sorted.
std::vector<std::string> entries(const std::filesystem::path& dir);

bool running_as_root();

}  // namespace support
