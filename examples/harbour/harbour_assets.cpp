#include "harbour_assets.hpp"

#include <system_error>

#include <tarvelune/maps/tiled.hpp>

namespace harbour {

std::filesystem::path map_path() {
    namespace fs = std::filesystem;
    // The program's own file, wherever it was started from: the working directory is the
    // player's, and holds the save, not the game's files.
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const fs::path folder = error ? fs::path() : program.parent_path();
    const fs::path beside = folder / "harbour.tmx";
    const fs::path installed = folder / ".." / "share" / "harbour" / "harbour.tmx";
    if (!fs::exists(beside, error) && fs::exists(installed, error)) return installed.lexically_normal();
    return beside;
}

Assets Assets::load() { return {maps::load_tiled(map_path()), gfx::Font::find("DejaVu Sans")}; }

}  // namespace harbour
