/** @file Maps and tilesets made in the Tiled map editor, read into the isometric engine's tile map. */
#pragma once

#include <cstdint>
#include <filesystem>

#include "tarvelune/engine/tile_map.hpp"
#include "tarvelune/engine/tileset.hpp"
#include "tarvelune/maps/map_error.hpp"

namespace maps {

/// The most cells a map's tile layers hold together (32 Mi, 256 MiB of cells: eight layers of
/// 2048 × 2048); a file asking for more is refused before anything is made for it, however
/// little room its compressed data takes.
inline constexpr std::int64_t MAX_MAP_CELLS = engine::TileLayer::MAX_CELLS;

/// The largest map or tileset file read, in bytes (256 MiB).
inline constexpr std::uintmax_t MAX_FILE_BYTES = std::uintmax_t{256} << 20;

/// The widest and highest tile, in pixels, of a map or a tileset.
inline constexpr int MAX_TILE_SIZE = 4096;

/// How deep groups of layers, and class properties, may nest.
inline constexpr int MAX_NESTING = 64;

/// Reads a map made in Tiled, in either of its formats, whatever the file's extension: TMX
/// (XML, `.tmx`) or JSON (`.tmj`, `.json`). It must be isometric, finite or infinite. Read:
/// - the map's size, tile size, background colour, class, parallax origin and properties;
/// - its tilesets, embedded or in their own files (`.tsx`, `.tsj`): atlases with margin,
///   spacing, columns and a transparent colour, or collections of images; tile offset, object
///   alignment, properties, and each tile's class, probability, properties, animation and
///   collision shapes;
/// - tile layers, their data as CSV, base64 (uncompressed, zlib, gzip or zstd) or XML tiles,
///   whole or in chunks; object layers (rectangles, ellipses, points, polygons, polylines, tiles,
///   text, with names, classes and properties, made from templates in `.tx` and `.tj` files or
///   not); image layers; groups; each with its id, name, class, visibility, opacity, tint,
///   offset, parallax and properties;
/// - cells and tile objects with their three flips;
/// - properties of every type: string, int, float, bool, color, file, object and class.
///
/// Every path is taken from the folder of the file that names it. Images are read here; the
/// same image named twice is read once and shared, and so is a template. An object made from a
/// template is the template's object with what the instance says in its place (its size only
/// when it gives both sides, its properties by name), its tile counted in the map's copy of the
/// template's tileset, as the editor does when it detaches it.
///
/// Throws MapError for a file that cannot be used, whether it or a file it names is at fault: a
/// file missing, unreadable, larger than MAX_FILE_BYTES, malformed, or of another orientation
/// (named in the message); an unknown
/// encoding or compression, corrupt compressed data, data shorter or longer than its layer, a
/// tile id in no tileset; an image, tileset or template file missing or unreadable, a template
/// whose tileset the map does not have; sizes past MAX_MAP_CELLS, MAX_TILE_SIZE or MAX_NESTING.
/// Editor-only data (Wang sets, terrains, the editor's settings) is skipped.
engine::TileMap load_tiled(const std::filesystem::path& file);

/// Reads a tileset file made in Tiled (`.tsx` or `.tsj`, whatever its extension), its images
/// included, as load_tiled() reads one a map names, giving its tile 0 the global id `first_gid`.
/// Throws MapError as load_tiled() does.
engine::Tileset load_tiled_tileset(const std::filesystem::path& file, std::uint32_t first_gid = 1);

}  // namespace maps
