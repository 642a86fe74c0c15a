/*
 * Reads a file whole, tells its format from its content and hands it to the XML or JSON reader.
 * Each public call starts a fresh load context, while tilesets and templates named by another file
 * are read with the context of the load that asked for them, so what it holds is shared within one
 * load only. When such a named file cannot be read the fault is a Refusal, which carries no place:
 * the reader that asked turns it into an error at its own.
 */
#include "tarvelune/maps/tiled.hpp"

#include "internal/map_building.hpp"
#include "internal/refusal.hpp"
#include "internal/source_file.hpp"
#include "internal/tiled_values.hpp"
#include "internal/named_files.hpp"
#include "internal/tmj.hpp"
#include "internal/tmx.hpp"

namespace maps {
namespace {

using internal::Format;
using internal::SourceFile;

// The file whole, and its format; a MapError naming it when it cannot be had.
std::pair<SourceFile, Format> open(const std::filesystem::path& path, std::string_view what) {
    SourceFile file;
    if (const auto cause = internal::read_source(path, file)) throw MapError(path, 0, 0, *cause);
    const auto format = internal::format_of(file.text);
    if (!format) throw MapError(path, 0, 0, "it is not a Tiled " + std::string(what) + " (neither XML nor JSON)");
    return {std::move(file), *format};
}

}  // namespace

namespace internal {

engine::Tileset read_tileset_file(const std::filesystem::path& path, std::uint32_t first_gid, LoadContext& context) {
    SourceFile file;
    if (const auto cause = read_source(path, file))
        throw Refusal("cannot read the tileset " + in_quotes(path.string()) + ": " + *cause);
    const auto format = format_of(file.text);
    if (!format) throw Refusal("the tileset " + in_quotes(path.string()) + " is neither XML nor JSON");
    engine::Tileset tileset =
        *format == Format::xml ? read_tsx(file, first_gid, context) : read_tsj(file, first_gid, context);
    // Set here for both formats; the JSON reader does not fill it in.
    tileset.source = path;
    return tileset;
}

const ObjectTemplate& read_template_file(const std::filesystem::path& path, LoadContext& context) {
    const std::string key = path.string();
    // The key is the path as text, so a file is found again only under the same spelling; beside()
    // normalises paths, which helps that.
    if (const auto found = context.templates.find(key); found != context.templates.end()) return *found->second;
    SourceFile file;
    if (const auto cause = read_source(path, file))
        throw Refusal("cannot read the template " + in_quotes(path.string()) + ": " + *cause);
    const auto format = format_of(file.text);
    if (!format) throw Refusal("the template " + in_quotes(path.string()) + " is neither XML nor JSON");
    auto made = std::make_unique<ObjectTemplate>(*format == Format::xml ? read_tx(file, context) : read_tj(file, context));
    // Added only once it is read in full, so a failure leaves no half-made entry. The template is
    // held by pointer, so the reference stays good as others are added.
    return *context.templates.emplace(key, std::move(made)).first->second;
}

}  // namespace internal

engine::TileMap load_tiled(const std::filesystem::path& file) {
    const auto [source, format] = open(file, "map");
    internal::LoadContext context = internal::fresh_context();
    return format == Format::xml ? internal::read_tmx(source, context) : internal::read_tmj(source, context);
}

engine::Tileset load_tiled_tileset(const std::filesystem::path& file, std::uint32_t first_gid) {
    const auto [source, format] = open(file, "tileset");
    internal::LoadContext context = internal::fresh_context();
    engine::Tileset tileset = format == Format::xml ? internal::read_tsx(source, first_gid, context)
                                                    : internal::read_tsj(source, first_gid, context);
    tileset.source = file;
    return tileset;
}

}  // namespace maps
