#include "beacon_assets.hpp"

#include <system_error>

namespace beacons {

std::filesystem::path atlas_path() {
    namespace fs = std::filesystem;
    // The program's own file, wherever it was started from: the working directory is the
    // player's, and holds the save, not the game's files.
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const fs::path folder = error ? fs::path() : program.parent_path();
    const fs::path beside = folder / "beacons.png";
    const fs::path installed = folder / ".." / "share" / "beacons" / "beacons.png";
    if (!fs::exists(beside, error) && fs::exists(installed, error)) return installed.lexically_normal();
    return beside;
}

Assets Assets::load() { return {gfx::Image::load(atlas_path()), gfx::Font::find("DejaVu Sans")}; }

}  // namespace beacons
