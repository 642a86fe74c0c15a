/** @file The scroll camera: an offset added to every projected position, moved by held keys,
 * optionally kept over the map and on a followed cell. */
#pragma once

#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "tarvelune/engine/grid_pos.hpp"
#include "tarvelune/engine/iso_math.hpp"
#include "tarvelune/graphics/keys.hpp"
#include "tarvelune/graphics/screen_pos.hpp"

namespace engine {

using gfx::ScreenPos;

/// Action name ("left", "right", "up", "down") to the key that drives it.
using KeyBindings = std::map<std::string, gfx::Key>;

/// The default bindings: the four arrow keys.
KeyBindings default_bindings();

/// What Camera::set_bounds() keeps the view over: the map's bounding rectangle, or its diamond,
/// so that the empty corners beside the diamond never show.
enum class BoundsShape {
    rectangle,  ///< every pixel of the view over map_rect(): the corners beside the diamond may show
    diamond,    ///< every pixel of the view over map_diamond(): over a tile of the map
};

/// The scroll offset of the view, moved each frame by held keys.
struct Camera {
    /// A view of `width` × `height` pixels scrolled by `speed` pixels a frame.
    Camera(int width, int height, int speed = 10, KeyBindings bindings = default_bindings());

    int width;   ///< of the view, in pixels
    int height;  ///< of the view, in pixels
    int speed;           ///< pixels moved per frame while a key is held
    ScreenPos scroll;    ///< starts at (width / 2, height / 4), whole-number division
    KeyBindings bindings;  ///< which key drives each direction

    /// Once a frame: reads which keys are held now (not key events) and moves `scroll`.
    /// Held "left" moves the map right (+x), "right" -x, "up" +y, "down" -y; opposite keys
    /// cancel. An action missing from `bindings` is never held. Then, when set, a followed cell
    /// and the bounds apply (follow(), keep_in_bounds()); by default neither is.
    void update();

    /// Whether a key bound to one of the four actions is held now, so update() may move `scroll`.
    bool scrolling() const;

    /// pos + scroll.
    ScreenPos apply(ScreenPos pos) const;

    /// The scroll the picture is drawn at: `scroll` rounded to whole pixels (halves up), as the
    /// renderer applies it to every anchor and picking takes it, so that what is picked is what
    /// is drawn. A scroll by the clock keeps its fractions in `scroll`, and the picture steps by
    /// whole pixels, which the renderer can move rather than draw anew.
    ScreenPos drawn_scroll() const { return {std::floor(scroll.x + 0.5), std::floor(scroll.y + 0.5)}; }

    /// Pixels moved per second by update(double); unset (the default), `speed` × 60: the
    /// per-frame speed at sixty frames a second.
    std::optional<double> speed_per_second;

    /// The map's extent, before scrolling, that the view is kept over; none (the default) leaves
    /// the scroll unbounded. Every update ends by clamping the scroll to it (keep_in_bounds()).
    std::optional<PixelRect> bounds;

    /// The map's outline, before scrolling, that the view is kept inside; none (the default)
    /// leaves the scroll unbounded by it. Applied before `bounds` when both are set.
    std::optional<MapDiamond> diamond_bounds;

    /// Width, in pixels, of the dead zone: the rectangle centred on view_centre() in which a
    /// followed cell's tile centre moves without moving the view. 0 (the default) keeps it centred.
    double dead_zone_width = 0.0;
    /// Height, in pixels, of the dead zone; 0 (the default) keeps the followed cell centred.
    double dead_zone_height = 0.0;

    /// Like update(), moving `pixels_per_second()` × `seconds` pixels instead of `speed`, for a
    /// loop that measures its frames. A step of 1/60 s moves exactly `speed` pixels, as update()
    /// does. No time, negative time and NaN move nothing (a followed cell and the bounds still
    /// apply).
    void update(double seconds);

    /// `speed_per_second` when set, else `speed` × 60.
    double pixels_per_second() const;

    /// The point of the view that centring aims at: (width ÷ 2, height ÷ 2) rounded down as the
    /// starting scroll is, the pixel right of and below the middle when a side is even. A tile
    /// centre on a whole pixel thus gets a whole-number scroll.
    ScreenPos view_centre() const;

    /// Keeps the view over the tiles of the `grid_width` × `grid_height` cells as `iso` shows them
    /// now, and clamps the scroll at once: over their rectangle (bounds = map_rect(iso,
    /// grid_width, grid_height), diamond_bounds none), or inside their diamond (diamond_bounds =
    /// map_diamond(...), bounds none). Set it again after turning `iso` if the map is not square;
    /// zoom_about() sets it again for its new zoom itself.
    void set_bounds(const IsoCamera& iso, int grid_width, int grid_height,
                    BoundsShape shape = BoundsShape::rectangle);

    /// The same for the map itself, iso.map_width() × iso.map_height() cells.
    void set_bounds(const IsoCamera& iso, BoundsShape shape = BoundsShape::rectangle);

    /// Clamps `scroll` so that every pixel of the view shows a point of the bounds, by the least
    /// move along each of their axes. For `bounds`, on each axis the map's edges stay at or
    /// beyond the view's first and last pixel centres; on an axis where the map is smaller than
    /// the view, the map's middle goes to view_centre() instead. For `diamond_bounds`, the view's
    /// four corner pixels stay inside the diamond, its edges included, moving along the
    /// diamond's edges; along an edge where the view is too large to fit, the view is centred on
    /// the diamond instead. Nothing without bounds.
    void keep_in_bounds();

    /// Sets iso.zoom to `zoom`, held to MIN_ZOOM..MAX_ZOOM, and moves the scroll so that the map
    /// point under window point `keep` (the pointer, for a wheel) stays under it: scroll becomes
    /// keep - (keep - scroll) × new zoom / old zoom, a real number. Bounds that set_bounds() made,
    /// and that nobody changed since, are made anew for the new zoom; then a followed cell and the
    /// bounds apply, as after any move, and win over `keep` where they must. A zoom that is not a
    /// number changes nothing.
    void zoom_about(IsoCamera& iso, double zoom, ScreenPos keep);

    /// Makes the view `width` × `height` pixels, for a window that changed size (a window_resized
    /// event): the map point at view_centre() stays at the view's centre, then a followed cell
    /// and the bounds apply, as after any move. A size below 1 is taken as 1.
    void resize(int new_width, int new_height);

    /// Puts the tile centre of cell (x, y) on view_centre(), then keeps the view in its bounds
    /// (near the map's edges the bounds win and the cell is off centre).
    void centre_on(const IsoCamera& iso, int x, int y);

    /// From now on every update, after the keys have moved the scroll, brings the tile centre of
    /// `cell` (as `iso` shows it then) back into the dead zone by the least move, then applies
    /// the bounds. Takes effect at once. Both are kept by reference: they must outlive the
    /// following, or stop_following() must be called first.
    void follow(const IsoCamera& iso, const GridPos& cell);

    /// Ends follow(); the scroll stays where it is.
    void stop_following();

    /// Whether a cell is being followed.
    bool following() const { return _followed != nullptr; }

private:
    void _scroll_by_keys(double step);
    void _after_move();

    const IsoCamera* _follow_iso = nullptr;  // what follow() was given; not owned
    const GridPos* _followed = nullptr;

    /// What set_bounds() was last asked for, and what it made, so that a zoom can make it anew.
    struct BoundsMade {
        int grid_width = 0;
        int grid_height = 0;
        BoundsShape shape = BoundsShape::rectangle;
        std::optional<PixelRect> rect;
        std::optional<MapDiamond> diamond;
    };
    std::optional<BoundsMade> _bounds_made;
};

}  // namespace engine
