#include "tarvelune/engine/renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

#include "tarvelune/graphics/draw.hpp"
#include "internal/changed_areas.hpp"
#include "internal/depth_order.hpp"
#include "internal/draw_hooks.hpp"
#include "internal/item_drawing.hpp"
#include "internal/item_order.hpp"
#include "internal/item_place.hpp"
#include "internal/projector.hpp"

namespace engine {

namespace internal {

ItemReach boxed_reach(const Projector& projection, const DrawItem& item, ScreenPos scroll, const Reach& reach,
                      ScreenPos& pos) {
    pos = item_anchor(projection, item, scroll);
    return item_reach(projection, item, pos, scroll, reach);
}

}  // namespace internal

namespace {

constexpr gfx::Color MARKER_COLOR{200, 200, 200};
constexpr int MARKER_RADIUS = 5;

// The projection a render draws with, and the item it asks the hooks to draw, for the hooks
// (drawing_projection(), drawing_item()).
const IsoCamera* _drawing = nullptr;
const DrawItem* _drawing_item = nullptr;

class Drawing {
public:
    explicit Drawing(const IsoCamera& iso)
        : _before(std::exchange(_drawing, &iso)), _item_before(std::exchange(_drawing_item, nullptr)) {}
    ~Drawing() {
        _drawing = _before;
        _drawing_item = _item_before;
    }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

private:
    const IsoCamera* _before;  // a render from inside a hook gives the outer one back
    const DrawItem* _item_before;
};

void draw_marker(gfx::Surface& surface, ScreenPos pos) {
    const auto x = gfx::whole_pixel(pos.x);
    const auto y = gfx::whole_pixel(pos.y);
    if (x && y) gfx::fill_circle(surface, MARKER_COLOR, *x, *y, MARKER_RADIUS);
}

// The depth order's buffers, for every renderer: one thread draws, and an order is finished
// before any hook that could render again is asked.
internal::DepthOrder& depth_order() {
    static internal::DepthOrder order;
    return order;
}
std::vector<internal::Sortable> _sortables;
std::vector<std::size_t> _sorted;

// Orders the items of `subset` (all of them when null) by their boxes (DepthOrder), into
// `order` as (rank, index) pairs.
void order_by_boxes(const IsoCamera& iso, const Camera& camera, const Reach& reach, std::span<const DrawItem> items,
                    const std::vector<std::size_t>* subset, std::vector<std::pair<double, std::size_t>>& order) {
    const std::size_t n = subset ? subset->size() : items.size();
    const internal::Projector projection(iso);
    const ScreenPos scroll = camera.drawn_scroll();
    _sortables.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const DrawItem& item = items[subset ? (*subset)[k] : k];
        const ScreenPos pos = internal::item_anchor(projection, item, scroll);
        _sortables[k] = internal::sortable(projection, item, internal::item_reach(projection, item, pos, scroll, reach));
    }
    depth_order().sort(_sortables, _sorted);
    order.resize(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = {double(k), subset ? (*subset)[_sorted[k]] : _sorted[k]};
}

}  // namespace

// A cell's depth is a whole number and a map's items span only a few of them, so a counting sort
// does it in linear time, stable by construction, with its counts on the stack; items scattered
// far off the map fall back to sorting the pairs. Ties on depth then fall to the index, which
// makes std::sort stable here; std::stable_sort would allocate every frame.
void internal::order_items(const IsoCamera& iso, const Camera& camera, const Reach& reach, std::span<const DrawItem> items,
                           const std::vector<std::size_t>* subset, std::vector<std::pair<double, std::size_t>>& order) {
    using Entry = std::pair<double, std::size_t>;
    const std::size_t n = subset ? subset->size() : items.size();
    order.clear();
    if (n == 0) return;
    // The front half takes the pairs in list order, the back half the sorted result.
    order.resize(2 * n);
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    bool boxed = false;
    const internal::Projector projection(iso);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = subset ? (*subset)[k] : k;
        const double d = projection.depth(items[i].gx, items[i].gy);
        boxed = boxed || !internal::flat_cell(items[i]);
        order[k] = {d, i};
        lowest = std::min(lowest, d);
        highest = std::max(highest, d);
    }
    if (boxed) return order_by_boxes(iso, camera, reach, items, subset, order);

    constexpr std::size_t BUCKETS = 512;
    if (highest - lowest < BUCKETS) {
        std::array<std::size_t, BUCKETS + 1> start{};
        const auto bucket = [lowest](const Entry& e) { return static_cast<std::size_t>(e.first - lowest); };
        for (std::size_t i = 0; i < n; ++i) ++start[bucket(order[i]) + 1];
        for (std::size_t b = 1; b <= BUCKETS; ++b) start[b] += start[b - 1];
        for (std::size_t i = 0; i < n; ++i) order[n + start[bucket(order[i])]++] = order[i];
        std::copy(order.begin() + static_cast<std::ptrdiff_t>(n), order.end(), order.begin());
        order.resize(n);
    } else {
        order.resize(n);
        std::sort(order.begin(), order.end());
    }
}

namespace {

using internal::order_items;

// Draws the items of `order` in turn.
void draw_in_order(gfx::Surface& surface, const Camera& camera, const IsoCamera& iso, std::span<const DrawItem> items,
                   const std::vector<std::pair<double, std::size_t>>& order) {
    // Depth order visits the list out of its order; with many items most visits miss the
    // cache, so the item a few steps ahead is fetched early.
    constexpr std::size_t AHEAD = 16;
    const Drawing drawing(iso);
    internal::DrawHookRegistry& hooks = internal::draw_hook_registry();
    const internal::Projector projection(iso);
    const ScreenPos scroll = camera.drawn_scroll();
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k + AHEAD < order.size()) {
            const DrawItem* next = &items[order[k + AHEAD].second];
            __builtin_prefetch(next);
            __builtin_prefetch(reinterpret_cast<const char*>(next + 1) - 1);  // it may straddle two lines
        }
        const DrawItem& item = items[order[k].second];
        const ScreenPos pos = internal::item_anchor(projection, item, scroll);
        _drawing_item = &item;
        if (!hooks.ask(surface, item.kind, pos, item.data)) draw_marker(surface, pos);
    }
}

// The items of a pass that have a box other than the flat cell, for a second pass after the
// first: one thread draws, and no pass runs inside another.
std::vector<std::size_t> _boxed;
bool _select_saw_boxes = false;  // whether the last _select() met an item of a box

// A scroll that can be moved exactly: whole pixels, and small enough that every anchor near the
// surface is a small whole number, for which the drawing code is exact integer arithmetic.
bool whole_pixels(ScreenPos scroll) {
    constexpr double LIMIT = 1 << 28;
    const auto whole = [](double v) { return std::abs(v) <= LIMIT && v == std::floor(v); };
    return whole(scroll.x) && whole(scroll.y);
}

}  // namespace

namespace internal {

// For the map's layers; the renderer's own passes keep theirs inline.
void draw_in_order(gfx::Surface& surface, const Camera& camera, const IsoCamera& iso, std::span<const DrawItem> items,
                   const std::vector<std::pair<double, std::size_t>>& order) {
    engine::draw_in_order(surface, camera, iso, items, order);
}

}  // namespace internal

const IsoCamera* drawing_projection() { return _drawing; }

const DrawItem* drawing_item() { return _drawing_item; }

void internal::draw_item(gfx::Surface& surface, const IsoCamera& iso, const DrawItem& item, ScreenPos pos) {
    const Drawing drawing(iso);
    _drawing_item = &item;
    if (!internal::draw_hook_registry().ask(surface, item.kind, pos, item.data)) draw_marker(surface, pos);
}

Reach internal::zoomed(const Reach& margin, double zoom) {
    if (!(zoom > 1)) return margin;
    // Far past any surface already at the greatest zoom; held so for any zoom a game sets.
    zoom = std::min(zoom, 1e6);
    const auto grown = [zoom](int side) { return int(std::min(std::ceil(side * zoom), 1e9)); };
    return {grown(margin.left), grown(margin.top), grown(margin.right), grown(margin.bottom)};
}

void IsoRenderer::render(gfx::Surface& surface, std::span<const DrawItem> items) {
    // The items are ordered through (depth, index) pairs, never moved: the caller's list stays
    // as it was and the buffer's capacity is kept, so a warm frame allocates nothing.
    order_items(*iso, *camera, _zoomed_margin(), items, nullptr, _order);
    draw_in_order(surface, *camera, *iso, items, _order);
}

std::optional<IsoRenderer::Box> IsoRenderer::_select(std::span<const DrawItem> items,
                                                     const std::vector<std::size_t>* among, gfx::Rect clip,
                                                     std::vector<std::size_t>& out, bool boxes) const {
    // One test an item, on its anchor and the margin: never a bound per drawing call.
    const Reach reach = _zoomed_margin();
    const double left = clip.x;
    const double top = clip.y;
    const double right = double(clip.x) + clip.w - 1;
    const double bottom = double(clip.y) + clip.h - 1;
    double x0 = std::numeric_limits<double>::infinity();
    double y0 = x0;
    double x1 = -x0;
    double y1 = -x0;
    out.clear();
    const std::size_t n = among ? among->size() : items.size();
    const internal::Projector projection(*iso);
    const ScreenPos scroll = camera->drawn_scroll();
    // Takes item i when its reach meets the clip. A NaN anchor fails every test and is offered as
    // render() would; it covers nothing.
    const auto take = [&](std::size_t i, ScreenPos pos, double from_x, double to_x, double from_y, double to_y) {
        if (to_x < left || from_x > right || to_y < top || from_y > bottom) return;
        out.push_back(i);
        if (std::isnan(pos.x) || std::isnan(pos.y)) return;
        x0 = std::min(x0, from_x);
        x1 = std::max(x1, to_x);
        y0 = std::min(y0, from_y);
        y1 = std::max(y1, to_y);
    };
    if (!clip.empty()) {
        // The flat ground's items in one tight pass, take() written out and what it reads in
        // locals of its own, which no store into `out` can change: through the lambda the
        // pass kept its values on the stack. Those of other boxes after it.
        const double rl = reach.left, rt = reach.top, rr = reach.right, rb = reach.bottom;
        double lx = x0, ly = y0, hx = x1, hy = y1;
        bool any_boxed = false;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = among ? (*among)[k] : k;
            const DrawItem& item = items[i];
            // `boxes` false: the caller knows there are none, and no box is read.
            if (boxes && item.box) [[unlikely]] {
                any_boxed = true;
                continue;
            }
            const ScreenPos pos = projection.on_screen(item.gx, item.gy, scroll);
            const double from_x = std::floor(pos.x) - rl;
            const double to_x = std::ceil(pos.x) + rr;
            const double from_y = std::floor(pos.y) - rt;
            const double to_y = std::ceil(pos.y) + rb;
            if (to_x < left || from_x > right || to_y < top || from_y > bottom) continue;
            out.push_back(i);
            if (std::isnan(pos.x) || std::isnan(pos.y)) continue;
            lx = std::min(lx, from_x);
            hx = std::max(hx, to_x);
            ly = std::min(ly, from_y);
            hy = std::max(hy, to_y);
        }
        x0 = lx, y0 = ly, x1 = hx, y1 = hy;
        const std::size_t flat = out.size();
        _boxed.clear();
        if (any_boxed)
            for (std::size_t k = 0; k < n; ++k)
                if (const std::size_t i = among ? (*among)[k] : k; items[i].box) _boxed.push_back(i);
        for (const std::size_t i : _boxed) {
            ScreenPos pos;
            const internal::ItemReach r = internal::boxed_reach(projection, items[i], scroll, reach, pos);
            take(i, pos, r.from_x, r.to_x, r.from_y, r.to_y);
        }
        // Back in list order, which breaks the depth order's ties.
        if (out.size() > flat) std::inplace_merge(out.begin(), out.begin() + std::ptrdiff_t(flat), out.end());
        _select_saw_boxes = any_boxed;
    }
    if (!(x0 <= x1 && y0 <= y1)) return std::nullopt;
    // Each bound lies within a margin of the clip, so it fits 64 bits.
    return Box{std::int64_t(x0), std::int64_t(y0), std::int64_t(x1) + 1, std::int64_t(y1) + 1};
}

Reach IsoRenderer::_zoomed_margin() const { return internal::zoomed(margin, iso->zoom); }

std::optional<IsoRenderer::Box> IsoRenderer::_draw_visible(gfx::Surface& surface, std::span<const DrawItem> items,
                                                           gfx::Rect clip, const std::vector<std::size_t>* among,
                                                           bool* boxes, bool may_have_boxes) {
    const std::optional<Box> reach = _select(items, among, clip, _visible, may_have_boxes);
    // Read before any hook is asked: a hook may draw a frame of its own.
    if (boxes) *boxes = _select_saw_boxes;
    order_items(*iso, *camera, _zoomed_margin(), items, &_visible, _order);
    draw_in_order(surface, *camera, *iso, items, _order);
    return reach;
}

namespace {

// The box's part on `to`. A template, so the renderer's private box type is deduced, not named.
template <typename Box>
gfx::Rect cut(const std::optional<Box>& box, gfx::Rect to) {
    if (!box) return {};
    const std::int64_t x0 = std::max<std::int64_t>(box->x0, to.x);
    const std::int64_t y0 = std::max<std::int64_t>(box->y0, to.y);
    const std::int64_t x1 = std::min<std::int64_t>(box->x1, std::int64_t(to.x) + to.w);
    const std::int64_t y1 = std::min<std::int64_t>(box->y1, std::int64_t(to.y) + to.h);
    if (x0 >= x1 || y0 >= y1) return {};
    return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

}  // namespace

void IsoRenderer::_world_frame(gfx::Surface& surface, gfx::Color background, std::span<const DrawItem> items) {
    const std::uint64_t since = surface.version();
    const gfx::Rect whole = surface.bounds();
    if (surface.clip() != whole) {
        // Part of a picture: drawn, not remembered.
        gfx::fill(surface, background);
        _draw_visible(surface, items, surface.clip());
        surface.note_changes(surface.clip(), since);
        _shown.reset();
        _marked.clear();
        _last_work = FrameWork::whole;
        return;
    }
    // Whether the surface still shows the last frame, drawn under what only a scroll changes.
    std::optional<Shown> before;
    if (_shown && since != 0 && _shown->version == since && _shown->width == whole.w && _shown->height == whole.h &&
        _shown->background == background)
        before = _shown;
    const bool same_view = before && !_changed && before->rotation == iso->rotation &&
                           before->tile_width == iso->tile_width && before->tile_height == iso->tile_height &&
                           before->grid_size == iso->grid_size && before->map_width == iso->map_width() &&
                           before->map_height == iso->map_height() && before->zoom == iso->zoom &&
                           before->margin == margin &&
                           before->hooks == draw_hooks().size();
    if (same_view) {
        _last_work = FrameWork::nothing;
        if (before->scroll == camera->drawn_scroll() && _marked.empty()) return;  // the surface shows this very frame
        if (!_marked.empty() && !before->overlay) {
            // An item that gains a box makes the frame's passes read boxes from now on.
            _shown->boxes = _shown->boxes || std::any_of(_marked.begin(), _marked.end(),
                                                         [](const MarkedItem& m) { return m.box.has_value(); });
            if (before->scroll == camera->drawn_scroll()) {
                _last_work = FrameWork::changed;
                _redraw_marked_items(surface, background, items, since);
                return;
            }
        }
        _last_work = FrameWork::moved;
        if (!before->overlay && _move(surface, background, items, since)) return;
    }
    _last_work = FrameWork::whole;
    _draw_whole(surface, background, items, before, since);
}

void IsoRenderer::_draw_whole(gfx::Surface& surface, gfx::Color background, std::span<const DrawItem> items,
                              const std::optional<Shown>& before, std::uint64_t since) {
    const gfx::Rect whole = surface.bounds();
    gfx::fill(surface, background);
    bool boxes = true;
    const std::optional<Box> covered = _draw_visible(surface, items, whole, nullptr, &boxes);
    // Outside what the items covered, before and now, the surface showed the background and
    // shows it still; but not where a screen's overlay stood, which the fill has just erased.
    surface.note_changes(before && !before->overlay
                             ? gfx::bounding_union(cut(before->covered, whole), cut(covered, whole))
                             : whole,
                         since);
    _shown = Shown{surface.version(), camera->drawn_scroll(), iso->rotation, iso->tile_width, iso->tile_height,
                   iso->grid_size,    iso->map_width(), iso->map_height(), iso->zoom, margin,
                   whole.w,           whole.h,        background,    draw_hooks().size(), covered};
    _shown->boxes = boxes;
    _changed = false;
    _marked.clear();
}

void IsoRenderer::overlay_drawn(const gfx::Surface& surface) {
    for (Shown* shown : {_shown ? &*_shown : nullptr, _map_shown ? &_map_shown->view : nullptr}) {
        if (!shown) continue;
        shown->version = surface.version();
        shown->overlay = true;
    }
}

namespace {

constexpr int BAND = 16;  // rows of the surface a moved frame's marks are kept for

// A moved frame's pass over the flat ground's items: each one's reach, where it was and where it
// goes, marks the bands of rows it crosses, and those on the surface are listed. Items of other
// boxes are passed over when `boxes` says there may be some (true is returned when one is met).
// A function of its own, so that nothing around it, calls included, keeps its values on the
// stack: they had made a frame of 10,000 plants a tenth slower. A template, so the renderer's
// private box type is deduced, not named.
template <bool WHOLE_ANCHORS, typename Box>
[[gnu::noinline]] bool mark_flat_items(std::span<const DrawItem> items, const internal::Projector& projection,
                                       ScreenPos scroll, const Reach& reach, std::int64_t dx, std::int64_t dy,
                                       std::int64_t right, std::int64_t bottom, bool boxes,
                                       std::vector<std::size_t>& on_surface, std::optional<Box>& covered,
                                       std::vector<std::array<std::int64_t, 2>>& bands) {
    // Copies of what the loop reads, which no store through the vectors can change: with them
    // the values stay in registers.
    const internal::Projector turn = projection;
    const double left = reach.left, top = reach.top, r = reach.right, b = reach.bottom;
    bool any_boxed = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (boxes && items[i].box) [[unlikely]] {
            any_boxed = true;
            continue;
        }
        // Whole and small for an even tile at a zoom that keeps its halves whole (the farm's), so
        // the pixels the anchor lies between are the anchor's own; between pixels otherwise.
        const ScreenPos pos = turn.on_screen(items[i].gx, items[i].gy, scroll);
        const double from_x = (WHOLE_ANCHORS ? pos.x : std::floor(pos.x)) - left;
        const double to_x = (WHOLE_ANCHORS ? pos.x : std::ceil(pos.x)) + r;
        const double from_y = (WHOLE_ANCHORS ? pos.y : std::floor(pos.y)) - top;
        const double to_y = (WHOLE_ANCHORS ? pos.y : std::ceil(pos.y)) + b;
        const double lo_x = std::min(from_x, from_x - double(dx));
        const double hi_x = std::max(to_x, to_x - double(dx));
        const double lo_y = std::min(from_y, from_y - double(dy));
        const double hi_y = std::max(to_y, to_y - double(dy));
        if (hi_x < 0 || lo_x > double(right) || hi_y < 0 || lo_y > double(bottom)) continue;
        if (!(to_x < 0 || from_x > double(right) || to_y < 0 || from_y > double(bottom))) {
            on_surface.push_back(i);
            const Box box{std::int64_t(from_x), std::int64_t(from_y), std::int64_t(to_x) + 1, std::int64_t(to_y) + 1};
            covered = covered ? Box{std::min(covered->x0, box.x0), std::min(covered->y0, box.y0),
                                    std::max(covered->x1, box.x1), std::max(covered->y1, box.y1)}
                              : box;
        }
        const auto x0 = std::max<std::int64_t>(std::int64_t(lo_x), 0);
        const auto x1 = std::min<std::int64_t>(std::int64_t(hi_x), right);
        const auto first = std::size_t(std::max<std::int64_t>(std::int64_t(lo_y), 0) / BAND);
        const auto last = std::size_t(std::min<std::int64_t>(std::int64_t(hi_y), bottom) / BAND);
        for (std::size_t k = first; k <= last; ++k) {
            bands[k][0] = std::min(bands[k][0], x0);
            bands[k][1] = std::max(bands[k][1], x1);
        }
    }
    return any_boxed;
}

// Marks the bands of rows that rectangle `a` crosses, where it was before a move by (dx, dy)
// and where it is after.
[[gnu::noinline]] void mark_area(const gfx::Rect& a, std::int64_t dx, std::int64_t dy, std::int64_t right,
                                 std::int64_t bottom, std::vector<std::array<std::int64_t, 2>>& bands) {
    const std::int64_t from_x = a.x, to_x = std::int64_t(a.x) + a.w - 1;
    const std::int64_t from_y = a.y, to_y = std::int64_t(a.y) + a.h - 1;
    const std::int64_t lo_x = std::max<std::int64_t>(std::min(from_x, from_x - dx), 0);
    const std::int64_t hi_x = std::min(std::max(to_x, to_x - dx), right);
    const std::int64_t lo_y = std::max<std::int64_t>(std::min(from_y, from_y - dy), 0);
    const std::int64_t hi_y = std::min(std::max(to_y, to_y - dy), bottom);
    if (lo_x > hi_x || lo_y > hi_y) return;
    for (auto k = std::size_t(lo_y / BAND); k <= std::size_t(hi_y / BAND); ++k) {
        bands[k][0] = std::min(bands[k][0], lo_x);
        bands[k][1] = std::max(bands[k][1], hi_x);
    }
}

}  // namespace

bool IsoRenderer::_move(gfx::Surface& surface, gfx::Color background, std::span<const DrawItem> items,
                        std::uint64_t since) {
    // The drawn scroll is whole before and after, so every anchor moves by exactly the step,
    // whole or between pixels (an odd tile, most zooms), and so does whatever a hook lays out
    // from it by pixel centres or by rounding that a whole step does not change.
    const double half_w = iso->drawn_tile_width() / 2.0;
    const double half_h = iso->drawn_tile_height() / 2.0;
    const bool whole_anchors = half_w == std::floor(half_w) && half_h == std::floor(half_h);
    const Reach reach = _zoomed_margin();
    if (!whole_pixels(_shown->scroll) || !whole_pixels(camera->drawn_scroll())) return false;
    const gfx::Rect whole = surface.bounds();
    const auto dx = static_cast<std::int64_t>(camera->drawn_scroll().x - _shown->scroll.x);
    const auto dy = static_cast<std::int64_t>(camera->drawn_scroll().y - _shown->scroll.y);
    if (std::abs(dx) >= whole.w || std::abs(dy) >= whole.h) return false;
    const int step_x = int(dx);
    const int step_y = int(dy);

    // One pass over the items. Each one's reach, where it was and where it goes, marks the rows
    // of the surface's bands it crosses: outside the marks the surface showed the background and
    // shows it still, so only the marks are moved and presented. Bands follow the shape of the
    // picture (a diamond of tiles fills half its box), which the display server's copy pays for.
    const std::size_t bands = std::size_t(whole.h + BAND - 1) / BAND;
    _bands.assign(bands, {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()});
    _on_surface.clear();
    std::optional<Box> covered;
    const std::int64_t right = whole.w - 1;
    const std::int64_t bottom = whole.h - 1;
    const internal::Projector projection(*iso);
    const ScreenPos scroll = camera->drawn_scroll();
    // Marks the item's reach, where it was and where it goes, in the bands it crosses.
    const auto mark = [&](std::size_t i, double from_x, double to_x, double from_y, double to_y) {
        const double lo_x = std::min(from_x, from_x - double(dx));
        const double hi_x = std::max(to_x, to_x - double(dx));
        const double lo_y = std::min(from_y, from_y - double(dy));
        const double hi_y = std::max(to_y, to_y - double(dy));
        if (hi_x < 0 || lo_x > double(right) || hi_y < 0 || lo_y > double(bottom)) return;
        if (!(to_x < 0 || from_x > double(right) || to_y < 0 || from_y > double(bottom))) {
            _on_surface.push_back(i);
            const Box box{std::int64_t(from_x), std::int64_t(from_y), std::int64_t(to_x) + 1, std::int64_t(to_y) + 1};
            covered = covered ? Box{std::min(covered->x0, box.x0), std::min(covered->y0, box.y0),
                                    std::max(covered->x1, box.x1), std::max(covered->y1, box.y1)}
                              : box;
        }
        const auto x0 = std::max<std::int64_t>(std::int64_t(lo_x), 0);
        const auto x1 = std::min<std::int64_t>(std::int64_t(hi_x), right);
        const auto first = std::size_t(std::max<std::int64_t>(std::int64_t(lo_y), 0) / BAND);
        const auto last = std::size_t(std::min<std::int64_t>(std::int64_t(hi_y), bottom) / BAND);
        for (std::size_t b = first; b <= last; ++b) {
            _bands[b][0] = std::min(_bands[b][0], x0);
            _bands[b][1] = std::max(_bands[b][1], x1);
        }
    };
    // The flat ground's items in one tight pass, those of other boxes after it (see _select()):
    // the pass only notes that there are some, since a call of any kind in it costs every item.
    // Items are not changed without mark_changed(), so the last whole frame said whether any
    // has a box: without, the pass reads no box at all, and the farm's frames keep their pace.
    const bool any_boxed =
        whole_anchors ? mark_flat_items<true>(items, projection, scroll, reach, dx, dy, right, bottom, _shown->boxes,
                                              _on_surface, covered, _bands)
                      : mark_flat_items<false>(items, projection, scroll, reach, dx, dy, right, bottom, _shown->boxes,
                                               _on_surface, covered, _bands);
    const std::size_t flat = _on_surface.size();
    // The items named as changed, where they were and where they go: moved with the rest,
    // then drawn again.
    _areas.clear();
    if (!_marked.empty()) {
        const auto sx = int(std::abs(dx)), sy = int(std::abs(dy));
        _marked_areas({-sx, -sy, whole.w + 2 * sx, whole.h + 2 * sy}, _areas);
        for (const gfx::Rect& a : _areas) mark_area(a, dx, dy, right, bottom, _bands);
    }
    _boxed.clear();
    if (any_boxed)
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].box) _boxed.push_back(i);  // a box that is the flat cell's too: the same pixels either way
    for (const std::size_t i : _boxed) {
        ScreenPos pos;
        const internal::ItemReach r = internal::boxed_reach(projection, items[i], scroll, reach, pos);
        mark(i, r.from_x, r.to_x, r.from_y, r.to_y);
    }
    // Back in list order, which breaks the depth order's ties.
    if (_on_surface.size() > flat)
        std::inplace_merge(_on_surface.begin(), _on_surface.begin() + std::ptrdiff_t(flat), _on_surface.end());

    // Moved band by band, in the order that reads every source row before it is written over.
    const auto band_rect = [&](std::size_t b) {
        if (_bands[b][0] > _bands[b][1]) return gfx::Rect{};
        const int top = int(b) * BAND;
        return gfx::Rect{int(_bands[b][0]), top, int(_bands[b][1] - _bands[b][0] + 1), std::min(BAND, whole.h - top)};
    };
    for (std::size_t k = 0; k < bands; ++k) surface.move_pixels(band_rect(step_y > 0 ? bands - 1 - k : k), step_x, step_y);

    const gfx::Rect columns = step_x > 0   ? gfx::Rect{0, 0, step_x, whole.h}
                              : step_x < 0 ? gfx::Rect{whole.w + step_x, 0, -step_x, whole.h}
                                           : gfx::Rect{};
    const gfx::Rect rows = step_y > 0   ? gfx::Rect{0, 0, whole.w, step_y}
                           : step_y < 0 ? gfx::Rect{0, whole.h + step_y, whole.w, -step_y}
                                        : gfx::Rect{};
    // Boxes order a part of a scene as the whole only where their outlines overlap, so the
    // strips of a scene with boxes take the whole picture's order, cut to what reaches them.
    // Kept here, not in a buffer of the renderer's: a hook asked for a strip may draw a frame of
    // its own.
    const bool boxed = _on_surface.size() > flat;
    std::vector<std::pair<double, std::size_t>> whole_order;
    std::vector<char> reaching;
    if (boxed) order_items(*iso, *camera, reach, items, &_on_surface, whole_order);
    for (const gfx::Rect strip : {columns, rows}) {
        if (strip.empty()) continue;
        surface.set_clip(strip);
        gfx::fill(surface, background);
        if (!boxed) {
            _draw_visible(surface, items, strip, &_on_surface, nullptr, false);
            continue;
        }
        _select(items, &_on_surface, strip, _visible);
        reaching.assign(items.size(), 0);
        for (const std::size_t i : _visible) reaching[i] = 1;
        _order.clear();
        for (const auto& entry : whole_order)
            if (reaching[entry.second]) _order.push_back(entry);
        draw_in_order(surface, *camera, *iso, items, _order);
    }
    surface.clear_clip();
    if (!_areas.empty()) {
        for (gfx::Rect& a : _areas) {
            a = gfx::intersection(a, whole);
            if (a.empty()) continue;
            const Box box{a.x, a.y, std::int64_t(a.x) + a.w, std::int64_t(a.y) + a.h};
            covered = covered ? Box{std::min(covered->x0, box.x0), std::min(covered->y0, box.y0),
                                    std::max(covered->x1, box.x1), std::max(covered->y1, box.y1)}
                              : box;
        }
        internal::gather_areas(_areas);
        _redraw_items(surface, background, items, _areas);
    }
    _marked.clear();

    // The marked bands hold every pixel that changed, the strips' included.
    _notes.clear();
    for (std::size_t b = 0; b < bands; ++b)
        if (const gfx::Rect r = band_rect(b); !r.empty()) _notes.push_back(r);
    surface.note_changes(_notes, since);
    _shown->version = surface.version();
    _shown->scroll = camera->drawn_scroll();
    _shown->covered = covered;
    return true;
}

}  // namespace engine
