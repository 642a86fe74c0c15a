/*
 * Looks up tiles by global id and layers by name, works out the cells a map covers, and appends
 * tile layers. Layers form a tree through groups, so the searches and equality recurse into them.
 * Results point into the map's own vectors, so adding a layer or tileset can invalidate those
 * obtained earlier.
 */
#include "tarvelune/engine/tile_map.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace engine {
namespace {

template <typename LayerT, typename Layers>
LayerT* find_in(Layers& layers, std::string_view name) {
    for (auto& layer : layers) {
        if (layer.name == name) return &layer;
        if (auto* group = layer.group())
            if (LayerT* found = find_in<LayerT>(group->layers, name)) return found;
    }
    return nullptr;
}

// The union of the tile layers' rectangles, groups included.
CellRect tile_bounds(const std::vector<Layer>& layers, CellRect so_far) {
    for (const Layer& layer : layers) {
        if (const TileLayer* tiles = layer.tiles()) {
            const CellRect r = tiles->bounds();
            // An empty rectangle is skipped, since its position would otherwise stretch the union.
            if (r.empty()) continue;
            if (so_far.empty()) {
                so_far = r;
                continue;
            }
            // For {-16, 0, 16, 16} and {32, 16, 16, 16}, left is -16, right 48, top 0 and bottom
            // 32, which gives {-16, 0, 64, 32}, the gap between them included.
            const std::int64_t left = std::min(so_far.x, r.x), top = std::min(so_far.y, r.y);
            const std::int64_t right = std::max(std::int64_t{so_far.x} + so_far.width, std::int64_t{r.x} + r.width);
            const std::int64_t bottom = std::max(std::int64_t{so_far.y} + so_far.height, std::int64_t{r.y} + r.height);
            // Each layer's rectangle lies within int coordinates, so the union's sizes are at
            // most INT_MAX + 1 wide: held to INT_MAX, a cell short at the far edge.
            so_far = {int(left), int(top), int(std::min<std::int64_t>(right - left, INT32_MAX)),
                      int(std::min<std::int64_t>(bottom - top, INT32_MAX))};
        } else if (const GroupLayer* group = layer.group()) {
            // The running union goes down and comes back, so what the layers before the group
            // covered is kept.
            so_far = tile_bounds(group->layers, so_far);
        }
    }
    return so_far;
}

int greatest_id(const std::vector<Layer>& layers) {
    int greatest = 0;
    for (const Layer& layer : layers) {
        greatest = std::max(greatest, layer.id);
        if (const GroupLayer* group = layer.group()) greatest = std::max(greatest, greatest_id(group->layers));
    }
    return greatest;
}

}  // namespace

bool operator==(const ImageLayer& a, const ImageLayer& b) {
    // Pictures are compared by presence, not by pixels or address, so two loads of one file can be
    // equal.
    return (a.image == nullptr) == (b.image == nullptr) && a.image_source == b.image_source &&
           a.transparent_color == b.transparent_color && a.repeat_x == b.repeat_x && a.repeat_y == b.repeat_y;
}

bool operator==(const GroupLayer& a, const GroupLayer& b) { return a.layers == b.layers; }

bool operator==(const Layer& a, const Layer& b) {
    return a.name == b.name && a.id == b.id && a.type == b.type && a.visible == b.visible && a.opacity == b.opacity &&
           a.tint == b.tint && a.offset == b.offset && a.parallax == b.parallax && a.properties == b.properties &&
           a.content == b.content;
}

std::optional<TileRef> TileMap::tile(std::uint32_t gid) const {
    if (gid == 0) return std::nullopt;
    // Relies on the tilesets being sorted by first_gid. With first_gids 1 and 101, gid 100 stops
    // at the second tileset, steps back to the first and gives id 99; gid 101 gives id 0 of the
    // second.
    const auto after = std::upper_bound(tilesets.begin(), tilesets.end(), gid,
                                        [](std::uint32_t v, const Tileset& t) { return v < t.first_gid; });
    if (after == tilesets.begin()) return std::nullopt;
    const Tileset& tileset = *std::prev(after);
    const std::uint32_t id = gid - tileset.first_gid;
    // When the chosen tileset lacks the id, earlier tilesets are not tried.
    if (!tileset.has_tile(id)) return std::nullopt;
    return TileRef{&tileset, id};
}

Layer* TileMap::find_layer(std::string_view name) { return find_in<Layer>(layers, name); }

const Layer* TileMap::find_layer(std::string_view name) const { return find_in<const Layer>(layers, name); }

CellRect TileMap::cell_bounds() const {
    if (!infinite) return CellRect{0, 0, width, height}.empty() ? CellRect{} : CellRect{0, 0, width, height};
    return tile_bounds(layers, {});
}

Layer& TileMap::add_tile_layer(std::string name) {
    Layer layer;
    layer.name = std::move(name);
    layer.id = greatest_id(layers) + 1;
    // This can throw, so it comes before push_back and a failure leaves the map unchanged.
    layer.content = infinite ? TileLayer(CellRect{}, true) : TileLayer(CellRect{0, 0, width, height});
    layers.push_back(std::move(layer));
    return layers.back();
}

}  // namespace engine
