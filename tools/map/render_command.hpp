/** @file `tarvelune-map render`: a map's picture written to a PNG file. */
#pragma once

#include "command_line.hpp"

namespace map_tool {

/// Reads the map, draws it as the engine draws it (scaled, turned and at the animations' time
/// the command gives) on a transparent background cut to what is drawn, and writes it as a
/// PNG file. Throws maps::MapError for a map that cannot be used, gfx::Error for a picture that
/// cannot be written, and RenderError for a map that draws nothing.
void run_render(const RenderCommand& command);

/// A map that draws no pixel at all, of which no PNG file can be made.
class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace map_tool
