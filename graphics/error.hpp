/** @file The graphics layer's error: SDL or a library beside it could not do what was asked. */
#pragma once

#include <stdexcept>

namespace gfx {

/// SDL could not start, make a window or a surface, or a library beside it could not draw;
/// what() carries the reason. A font or an image that cannot be had is its own kind of it,
/// AssetError.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace gfx
