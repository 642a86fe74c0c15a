/** @file The depth-sorted renderer, which asks the draw hooks to draw its items. */
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tarvelune/engine/camera.hpp"
#include "tarvelune/engine/draw_hooks.hpp"
#include "tarvelune/engine/iso_math.hpp"
#include "tarvelune/engine/overlay.hpp"
#include "tarvelune/engine/raised_ground.hpp"
#include "tarvelune/engine/world_box.hpp"
#include "tarvelune/graphics/color.hpp"
#include "tarvelune/graphics/image.hpp"
#include "tarvelune/graphics/rect.hpp"
#include "tarvelune/graphics/surface.hpp"

namespace engine {

struct TileMap;     // tile_map.hpp
struct LayerItems;  // map_drawing.hpp
namespace internal {
struct AnimatedTiles;  // internal/animated_tiles.hpp
}

/// Something to draw at a grid cell. The renderer only orders and places items; what `kind`
/// looks like, and what `data` means, is up to the draw hooks.
struct DrawItem {
    std::string kind;  ///< what it is; the hooks decide by it whether the item is theirs
    int gx = 0;        ///< grid x of its cell
    int gy = 0;        ///< grid y of its cell
    std::any data;     ///< anything the hooks need to draw it
    /// The box it fills in the world, from its cell, kept by the caller while the items are drawn
    /// or picked; none (the default) for the flat box of its cell, as a tile. A footprint of
    /// several cells, a place between cells or above the ground makes the renderer order the
    /// item by how its box lies against the boxes of the items its drawing may overlap, and
    /// moves its anchor (IsoCamera::to_screen(x, y, box)). Pointed to rather than held, so that
    /// the many items of a map's ground stay as small as they were: a frame's passes read every
    /// item, and a box in each made the farm's scroll a fifth slower.
    const WorldBox* box = nullptr;
};

/// The projection of the items being drawn, for a hook that lays its drawing out by it: while
/// the renderer asks a hook, the IsoCamera it draws with (its zoom, its orientation); null
/// outside a render. A hook that draws a tile at any zoom fills
/// `tile_diamond(pos, *drawing_projection())`, and scales its images by its `zoom`.
const IsoCamera* drawing_projection();

/// The item being drawn, for a hook that needs more of it than its kind and data: while the
/// renderer asks a hook (or picks by drawing), the DrawItem it is asked to draw, its cell (gx,
/// gy) and box among the rest; null outside. A hook that lays a building's picture out by the
/// cell it stands on, or shades a tile by its neighbours, reads it here.
const DrawItem* drawing_item();

/// How far the hooks' drawing of an item may reach from its anchor point, in whole pixels on
/// each side (the anchor's own pixel not counted), at zoom 1. The default holds a 64 × 32 tile
/// hanging from its anchor, with room for a sprite up to 64 pixels above it. At a zoom above 1
/// the renderer takes it that many times over, rounded up, as hooks that draw by the projection
/// draw that much larger; below 1 it takes it as it is, so drawings of a fixed size still fit.
struct Reach {
    int left = 64;    ///< columns to the left of the anchor
    int top = 64;     ///< rows above the anchor
    int right = 64;   ///< columns to the right of the anchor
    int bottom = 64;  ///< rows below the anchor

    /// Same reach.
    friend constexpr bool operator==(Reach, Reach) = default;
};

/// What a render_frame() call did to the surface.
enum class FrameWork {
    nothing,  ///< the surface already showed the frame
    moved,    ///< the last frame was moved by the scroll's step and the uncovered strips drawn
    whole,    ///< the frame was drawn whole
    changed,  ///< the last frame was kept, and only the rectangles of what changed in it drawn again
};

/// Draws draw items back to front through the hooks. Refers to a camera and a projection owned
/// by whoever made it.
///
/// A screen draws its whole picture with render_frame(), which keeps the last picture it drew in
/// mind: when the surface still holds it and only the camera's scroll moved, by whole pixels,
/// the picture is moved and only the strips the move uncovers are drawn; when nothing moved,
/// nothing is drawn at all. Whatever else changes what the items show is the screen's to say:
/// mark_changed(item) for an item that moved, came, went or looks otherwise (only the rectangles
/// it reaches are drawn again), mark_changed() for anything that changes the whole picture.
class IsoRenderer {
public:
    /// Draws through `camera`'s scroll and `iso`'s projection, both kept by the caller.
    IsoRenderer(Camera& camera, IsoCamera& iso) : camera(&camera), iso(&iso) {}

    Camera* camera;  ///< the scroll applied to every anchor; not owned
    IsoCamera* iso;  ///< the projection and depth order; not owned

    /// Orders the items back to front under the current rotation, then offers each to the hooks
    /// at its scrolled anchor point. Items of the default box are ordered by their cell's depth
    /// (stable: equal depths keep list order); items of other boxes by their boxes, so that each
    /// is drawn after everything it overlaps that lies behind or below it (see WorldBox). An
    /// item no hook takes gets a grey marker. The caller's items are left as they were;
    /// off-surface items are drawn and clipped.
    void render(gfx::Surface& surface, std::span<const DrawItem> items);

    /// How far the hooks draw from an anchor. render_frame() skips the items whose reach lies
    /// wholly off the surface (or off the strip being drawn) and presents only the area the
    /// items can cover, so a hook that draws beyond it may be cut or left stale. An item of a
    /// box other than the default reaches its box's outline on the screen too (the base, the
    /// sides and the top it stands to), where a hook draws a picture of its box. Items whose
    /// reaches meet are those the depth order looks at together. Set it before the frame; a
    /// change redraws the next frame whole.
    Reach margin;

    /// Draws the whole picture: the surface filled with `background`, then the items as
    /// render() draws them, skipping those that cannot reach the surface (see margin).
    ///
    /// When the surface is still at the version this renderer's last frame left it at, and
    /// neither mark_changed() nor anything but the camera's scroll changed since (rotation, tile
    /// size, zoom, the map's size, background, margin, surface size, the hook list), the frame
    /// is not drawn anew: with the same drawn scroll (Camera::drawn_scroll(), the scroll rounded
    /// to whole pixels, which every anchor is drawn at) nothing is drawn; with another, the
    /// picture is moved by the difference (gfx::Surface::move_pixels) and only the uncovered
    /// strips are drawn, clipped to them. So a scroll by the clock (Camera::update(seconds)),
    /// a fraction of a pixel a frame, moves the picture too, at any tile size and zoom: anchors
    /// between pixels (an odd tile, a zoom of 0.3) move by exactly the step. The pixels are
    /// those of a whole redraw either way, for hooks that draw within `margin` relative to the
    /// anchor: by pixel centres (fill_polygon(), tile_diamond()), or at the anchor rounded down
    /// (std::floor; gfx::whole_pixel() cuts toward zero, which is the same for whole anchors
    /// and anchors right of and below the surface's corner only).
    ///
    /// Says what it changed through gfx::Surface::note_changes (the area the items covered
    /// before and after), so the frame loop presents only that. Draws under a clip the caller
    /// set, if any, but remembers nothing then.
    void render_frame(gfx::Surface& surface, gfx::Color background, std::span<const DrawItem> items);

    /// Draws the whole picture of a tile map (declared in map_drawing.hpp, which a caller
    /// includes): the surface filled with `background`, then the map's background colour when it
    /// has one, then its visible layers bottom first as the map editor draws them, culled to the
    /// surface, with tile animations `time_ms` milliseconds in; `items` stand in the layer the
    /// map names for them (items_layer()), drawn among its cells or objects in depth order, or
    /// over every layer when it names none. `iso` must have the map's tile size (see
    /// map_projection()). As the other render_frame(), it draws nothing when nothing changed
    /// (the same map object, the same time, no mark_changed()), and moves the picture for a
    /// scroll where it can. When the time brings another frame of an animation, only the cells
    /// and tile objects whose shown frame changed are drawn again (their pictures' rectangles,
    /// with everything that reaches them, in the whole picture's order); the items a game names
    /// with mark_changed(item) likewise. A game that changes the map's cells says so with
    /// mark_changed().
    void render_frame(gfx::Surface& surface, gfx::Color background, const TileMap& map,
                      std::span<const DrawItem> items = {}, std::int64_t time_ms = 0);

    /// The same with items in several layers, each named by its LayerItems.
    void render_frame(gfx::Surface& surface, gfx::Color background, const TileMap& map,
                      std::span<const LayerItems> items, std::int64_t time_ms = 0);

    /// How images drawn at another size than their own (a map's tiles at a zoom) are resized.
    gfx::Scaling scaling = gfx::Scaling::nearest;

    /// How the sides of a map's raised cells are drawn, under their lifted tiles: by default in
    /// two shades of earth (draw_earth_sides()). A change is the screen's to tell, with
    /// mark_changed().
    GroundSidesHook ground_sides = draw_earth_sides;

    /// Says that the items of the next render_frame() show something else than the last ones
    /// did (an item added, removed, moved or drawn differently), so that frame is drawn whole.
    void mark_changed() { _changed = true; }

    /// Says that one item shows something else in the next render_frame() than it showed in the
    /// last, so that only the rectangles it reaches (see margin) are drawn again, not the whole
    /// picture. Called with the item as it was drawn and again as it will be drawn: a character
    /// that walks at its old cell and box, then at its new; a plant added once, as it will be;
    /// one taken away once, as it was; a highlight that moves where it was and where it is; an
    /// item drawn differently in place once. Its cell and box are read at once (the box is
    /// copied), so the item may change or go right after; everything else in the list must be as
    /// it was drawn, in the same order but for what these calls name. The frame then draws each
    /// such rectangle, clipped to it, with every item (and, in a map's frame, every cell and
    /// object) that reaches it, in the whole picture's depth order, and presents only those
    /// rectangles; a scroll in the same frame still moves the rest of the picture where it can.
    /// The pixels are a whole redraw's. A frame that cannot keep its picture (a turn, a zoom,
    /// another surface, mark_changed(), an overlay over it) is drawn whole as ever.
    void mark_changed(const DrawItem& item);

    /// What the last render_frame() did; FrameWork::whole before the first.
    FrameWork last_frame() const { return _last_work; }

    /// Says that what was drawn on `surface` since the last render_frame() is the screen's own,
    /// over the items and fixed on the window (a line of text, a frame): the next render_frame()
    /// then finds the picture still standing and draws nothing when nothing else changed, and
    /// draws it whole, not moved, when the view scrolled (a move would carry the overlay along).
    /// A screen draws its overlay again whenever last_frame() is not FrameWork::nothing:
    ///
    ///     renderer.render_frame(surface, background, items);
    ///     if (renderer.last_frame() != engine::FrameWork::nothing) {
    ///         draw_score(surface);
    ///         renderer.overlay_drawn(surface);
    ///     }
    void overlay_drawn(const gfx::Surface& surface);

    /// Keeps `overlay` over the world's picture from the next render_frame() on, above the
    /// overlays added before it (see Overlay): a scroll still moves the world's picture, and the
    /// overlay costs only its own rectangles, when it or the world beneath it changes. A screen
    /// above this renderer's screen (a pause menu over the game) hands its drawing to the
    /// renderer beneath the same way, and the game's picture under it costs only what changes.
    /// An overlay already there is left where it is.
    void add_overlay(Overlay& overlay);

    /// Takes `overlay` out: at the next frame the world is drawn again where it stood.
    void remove_overlay(Overlay& overlay);

    /// The overlays kept over the world, bottom first.
    std::span<Overlay* const> overlays() const { return _overlays; }

private:
    // What render_frame() draws of the world beneath the overlays (overlay_frame.cpp adds them).
    void _world_frame(gfx::Surface& surface, gfx::Color background, std::span<const DrawItem> items);
    void _map_world_frame(gfx::Surface& surface, gfx::Color background, const TileMap& map,
                          std::span<const LayerItems> items, std::int64_t time_ms);
    /// After the world's frame, from `world_since` on: the world drawn again under the overlays'
    /// old, moved and new areas by `repaint` (given a rectangle, with the clip set to it), the
    /// overlays over it, and the changes noted. `step` is the move the frame made, if any.
    template <typename Repaint>
    void _overlay_pass(gfx::Surface& surface, gfx::Rect caller_clip, std::optional<std::array<int, 2>> step,
                       Repaint&& repaint);
    std::optional<std::array<int, 2>> _step_since(std::optional<ScreenPos> before) const;

    std::vector<Overlay*> _overlays;
    std::vector<gfx::Rect> _gone;   ///< where overlays taken out stood
    std::vector<gfx::Rect> _dirty;  ///< reused from frame to frame

private:
    /// Columns x0..x1 - 1 of rows y0..y1 - 1, in 64 bits: far-off items lie beyond int.
    struct Box {
        std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };

    /// What the last render_frame() drew, as far as a move depends on it.
    struct Shown {
        std::uint64_t version = 0;  ///< the surface's version once drawn
        ScreenPos scroll;
        int rotation = 0;
        int tile_width = 0;
        int tile_height = 0;
        int grid_size = 0;
        int map_width = 0;
        int map_height = 0;
        double zoom = 1.0;
        Reach margin;
        int width = 0;
        int height = 0;
        gfx::Color background;
        std::size_t hooks = 0;
        std::optional<Box> covered;  ///< where the items can have drawn; none without items
        bool overlay = false;        ///< the screen drew over the items since (overlay_drawn)
        /// Whether an item of the frame pointed to a box: a moved frame asks each item for its box
        /// only then, since items are not changed without mark_changed().
        bool boxes = true;
    };

    /// Lists in `out` those items (of `among`, when given) whose reach meets `clip`; returns where
    /// they can reach, when any can.
    std::optional<Box> _select(std::span<const DrawItem> items, const std::vector<std::size_t>* among, gfx::Rect clip,
                               std::vector<std::size_t>& out, bool boxes = true) const;
    /// Draws the items whose reach meets `clip` (of `among`, when given), in depth order; returns
    /// where the items drawn can have reached, when any was.
    /// The margin at the projection's zoom.
    Reach _zoomed_margin() const;
    std::optional<Box> _draw_visible(gfx::Surface& surface, std::span<const DrawItem> items, gfx::Rect clip,
                                     const std::vector<std::size_t>* among = nullptr, bool* boxes = nullptr,
                                     bool may_have_boxes = true);
    void _draw_whole(gfx::Surface& surface, gfx::Color background, std::span<const DrawItem> items,
                     const std::optional<Shown>& before, std::uint64_t since);
    bool _move(gfx::Surface& surface, gfx::Color background, std::span<const DrawItem> items, std::uint64_t since);

    /// What the last map frame drew: its view, as for items, and the map at its time.
    struct MapShown {
        Shown view;
        const TileMap* map = nullptr;
        std::int64_t time_ms = 0;           ///< the animations' time it was drawn at
        std::optional<std::int64_t> until;  ///< when an animation next shows another frame; none: never
        gfx::Scaling scaling = gfx::Scaling::nearest;
    };
    void _draw_map_whole(gfx::Surface& surface, gfx::Color background, const TileMap& map,
                         std::span<const LayerItems> items, std::int64_t time_ms, std::uint64_t since);
    bool _move_map(gfx::Surface& surface, gfx::Color background, const TileMap& map, std::span<const LayerItems> items,
                   std::int64_t time_ms, std::uint64_t since);
    /// _move_map() for raised cells or boxed items: the strips and what changed, in one pass in
    /// the whole view's order; false when the picture cannot be moved exactly.
    bool _move_raised_map(gfx::Surface& surface, gfx::Color background, const TileMap& map,
                          std::span<const LayerItems> items, std::int64_t time_ms, std::uint64_t since);

    std::optional<MapShown> _map_shown;
    std::vector<std::pair<double, std::size_t>> _order;  // reused from frame to frame
    std::vector<std::size_t> _visible;                   // reused from frame to frame
    std::vector<std::size_t> _on_surface;                // reused from frame to frame
    std::vector<std::array<std::int64_t, 2>> _bands;     // reused from frame to frame
    std::vector<gfx::Rect> _notes;                       // reused from frame to frame
    /// An item named by mark_changed(const DrawItem&): its cell and its box as they were then.
    struct MarkedItem {
        int gx = 0;
        int gy = 0;
        std::optional<WorldBox> box;
    };
    /// Where the marked items reach at the camera's scroll, on the surface `area`.
    void _marked_areas(gfx::Rect area, std::vector<gfx::Rect>& out) const;
    /// Draws again the areas of the items marked since, on the kept picture, and presents them.
    void _redraw_marked_items(gfx::Surface& surface, gfx::Color background, std::span<const DrawItem> items,
                              std::uint64_t since);
    /// Draws `areas` of the kept picture again, each clipped to it, with the items that reach it.
    void _redraw_items(gfx::Surface& surface, gfx::Color background, std::span<const DrawItem> items,
                       std::span<const gfx::Rect> areas);
    /// Draws again what changed in a kept map frame: the marked items' areas and the cells and tile
    /// objects whose animation shows another frame at `time_ms`; false when it cannot.
    bool _redraw_map_changes(gfx::Surface& surface, gfx::Color background, const TileMap& map,
                             std::span<const LayerItems> items, std::int64_t time_ms, std::uint64_t since);

    std::optional<Shown> _shown;
    std::vector<MarkedItem> _marked;                       // since the last frame
    std::vector<gfx::Rect> _areas;                         // reused from frame to frame
    std::shared_ptr<const internal::AnimatedTiles> _animated;  // of the map last drawn whole, once asked for
    bool _changed = true;
    FrameWork _last_work = FrameWork::whole;
};

}  // namespace engine
