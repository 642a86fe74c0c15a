/** @file The error of a font, an image or a sound that cannot be had. */
#pragma once

#include <string>
#include <utility>

#include "tarvelune/graphics/error.hpp"

namespace gfx {

/// A font, an image, a sound or music could not be found, opened or read. what() names the font
/// or the file and gives the cause; name() is the font family or the file path alone, as the
/// caller gave it.
class AssetError : public Error {
public:
    /// `name` is what was asked for; `cause` what the file system or the library said.
    AssetError(std::string name, const std::string& cause)
        : Error("cannot load \"" + name + "\": " + cause), _name(std::move(name)) {}

    /// The font family or the file path asked for.
    const std::string& name() const noexcept { return _name; }

private:
    std::string _name;
};

}  // namespace gfx
