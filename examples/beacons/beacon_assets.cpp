#include "beacon_assets.hpp"

#include <system_error>

namespace beacons {

std::filesystem::path asset_path(const std::string& file) {
    namespace fs = std::filesystem;
    // The program's own file, wherever it was started from: the working directory is the
    // player's, and holds the save, not the game's files.
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const fs::path folder = error ? fs::path() : program.parent_path();
    const fs::path beside = folder / file;
    const fs::path installed = folder / ".." / "share" / "beacons" / file;
    if (!fs::exists(beside, error) && fs::exists(installed, error)) return installed.lexically_normal();
    return beside;
}

std::filesystem::path atlas_path() { return asset_path("beacons.png"); }

Assets Assets::load() {
    return {gfx::Image::load(atlas_path()), gfx::Font::find("DejaVu Sans"), gfx::Sound::load(asset_path("light.wav"))};
}

}  // namespace beacons
