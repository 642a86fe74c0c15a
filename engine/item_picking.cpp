#include "tarvelune/engine/item_picking.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "tarvelune/engine/picking.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "internal/depth_order.hpp"
#include "internal/item_order.hpp"
#include "internal/item_place.hpp"
#include "internal/projector.hpp"

namespace engine {
namespace {

// Two colours the probe pixel is filled with before an item is drawn on it: an item that
// leaves the pixel as it was under both did not draw there.
constexpr gfx::Color FIRST{1, 254, 3};
constexpr gfx::Color SECOND{254, 2, 252};

// The probe: a surface that holds the pixel, of 32 bits so that a faint blend still shows. It
// only grows, and only the probed pixel is ever drawn on.
gfx::Surface& probe(int x, int y) {
    static gfx::Surface surface = gfx::Surface::create(1, 1);
    if (surface.width() <= x || surface.height() <= y)
        surface = gfx::Surface::create(std::max(surface.width(), x + 1), std::max(surface.height(), y + 1));
    return surface;
}

struct Reaches {
    double from_x, to_x, from_y, to_y;
    bool holds(double x, double y) const { return from_x <= x && x <= to_x && from_y <= y && y <= to_y; }
    bool meets(double left, double top, double right, double bottom) const {
        return !(to_x < left || from_x > right || to_y < top || from_y > bottom);
    }
};

Reaches reach_of(const internal::Projector& projection, const DrawItem& item, ScreenPos scroll, const Reach& reach) {
    ScreenPos pos;
    const internal::ItemReach r = internal::flat_cell(item)
                                      ? internal::item_reach(projection, item, internal::item_anchor(projection, item, scroll),
                                                             scroll, reach)
                                      : internal::boxed_reach(projection, item, scroll, reach, pos);
    return {r.from_x, r.to_x, r.from_y, r.to_y};
}

// What the order of a scene depends on, folded into one number: the view, and each item's cell
// and box (its kind and data only change how it is drawn).
std::uint64_t fingerprint(std::span<const DrawItem> items, const IsoCamera& iso, const Camera& camera, const Reach& reach) {
    // Four lanes mixed apart and folded at the end: one chain of multiplications through
    // 10,000 items was most of a pick's time.
    std::uint64_t lane[4] = {1469598103934665603u, 7809847782465536322u, 1609587929392839161u, 9650029242287828579u};
    std::size_t next = 0;
    const auto word = [&](std::uint64_t w) {
        std::uint64_t& h = lane[next++ & 3];
        h = (h ^ w) * 1099511628211u ^ (h >> 29);
    };
    // Through memcpy rather than std::bit_cast, which the web build's standard library lacks.
    const auto real = [&word](double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        word(bits);
    };
    word(std::uint64_t(iso.rotation)), word(std::uint64_t(iso.tile_width)), word(std::uint64_t(iso.tile_height));
    word(std::uint64_t(iso.map_width())), word(std::uint64_t(iso.map_height())), real(iso.zoom);
    word(std::uint64_t(iso.level_height)), real(camera.drawn_scroll().x), real(camera.drawn_scroll().y), word(std::uint64_t(camera.width));
    word(std::uint64_t(camera.height)), word(std::uint64_t(reach.left)), word(std::uint64_t(reach.top));
    word(std::uint64_t(reach.right)), word(std::uint64_t(reach.bottom)), word(items.size());
    for (const DrawItem& item : items) {
        word(std::uint64_t(std::uint32_t(item.gx)) << 32 | std::uint32_t(item.gy));
        if (!item.box) continue;
        const WorldBox& b = *item.box;
        word(~std::uint64_t{0});
        real(b.w), real(b.h), real(b.x), real(b.y), real(b.elevation), real(b.height);
    }
    std::uint64_t h = 0;
    for (const std::uint64_t l : lane) h = (h ^ l) * 1099511628211u ^ (h >> 31);
    return h;
}

// The rank of each item in the order the frame draws the whole view, kept for the next pick of
// the same scene under the same view (a hover asks every frame, a test every pixel).
const std::vector<std::size_t>& whole_view_ranks(std::span<const DrawItem> items, const IsoCamera& iso,
                                                 const Camera& camera, const Reach& reach,
                                                 const internal::Projector& projection) {
    static std::uint64_t known = 0;
    static std::vector<std::size_t> rank;
    const std::uint64_t now = fingerprint(items, iso, camera, reach);
    if (now == known && rank.size() == items.size()) return rank;
    std::vector<std::size_t> shown;
    const double right = camera.width - 1, bottom = camera.height - 1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (reach_of(projection, items[i], camera.drawn_scroll(), reach).meets(0, 0, right, bottom)) shown.push_back(i);
    std::vector<std::pair<double, std::size_t>> whole;
    internal::order_items(iso, camera, reach, items, &shown, whole);
    rank.assign(items.size(), items.size());  // what the view leaves out is never a candidate
    for (std::size_t k = 0; k < whole.size(); ++k) rank[whole[k].second] = k;
    known = now;
    return rank;
}

// Whether an item of a box other than the flat cell may reach pixel (x, y): a bound from its
// cell's anchor and the box's sizes, generous, that needs none of the outline's roundings.
bool maybe_near(const internal::Projector& projection, const DrawItem& item, ScreenPos scroll, const Reach& reach, int x,
                int y) {
    const ScreenPos c = projection.on_screen(item.gx, item.gy, scroll);
    const WorldBox& b = *item.box;
    const double s = std::abs(b.x) + std::abs(b.y) + std::abs(b.w) + std::abs(b.h) + 1;
    const double across = 2 * s * projection.half_w() + reach.left + reach.right + 2;
    const double up = 2 * s * projection.half_h() + std::max(b.elevation + std::max(b.height, 0.0), 0.0) * projection.level() +
                      reach.top + 2;
    const double down = 2 * s * projection.half_h() + std::max(-b.elevation, 0.0) * projection.level() + reach.bottom + 2;
    // Written so that a NaN anywhere keeps the item, for the exact test to settle.
    return !(x < c.x - across || x > c.x + across || y < c.y - up || y > c.y + down);
}

}  // namespace

std::optional<Picked> pick_item(const IsoRenderer& renderer, std::span<const DrawItem> items, int x, int y,
                                const std::function<bool(const DrawItem&)>& accepted) {
    const Camera& camera = *renderer.camera;
    const IsoCamera& iso = *renderer.iso;
    if (x < 0 || y < 0 || x >= camera.width || y >= camera.height) return std::nullopt;
    const Reach reach = internal::zoomed(renderer.margin, iso.zoom);
    const internal::Projector projection(iso);

    // The items that can draw on the pixel, and whether the boxes order any of them. An item of
    // the flat box reaches the pixel only from an anchor within its margin of it, and so from a
    // cell of the few whose tiles meet that rectangle: the others are passed over on their cells.
    static std::vector<std::size_t> candidates;
    candidates.clear();
    bool boxed = false;
    const gfx::Rect near{x - reach.right - 1, y - reach.bottom - 1, reach.left + reach.right + 3, reach.top + reach.bottom + 3};
    const std::optional<CellBox> cells = cells_in_view(iso, camera, near);
    const int map_w = iso.map_width(), map_h = iso.map_height();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        if (internal::flat_cell(item)) {
            if (item.gx >= 0 && item.gy >= 0 && item.gx < map_w && item.gy < map_h &&
                (!cells || item.gx < cells->x0 || item.gx > cells->x1 || item.gy < cells->y0 || item.gy > cells->y1))
                continue;
        } else if (!maybe_near(projection, item, camera.drawn_scroll(), reach, x, y)) {
            continue;
        }
        if (!reach_of(projection, item, camera.drawn_scroll(), reach).holds(x, y)) continue;
        if (accepted && !accepted(item)) continue;
        candidates.push_back(i);
        boxed = boxed || !internal::box_of(item).on_its_cell();
    }
    if (candidates.empty()) return std::nullopt;

    // In the order the frame draws them. Boxes order every two of them whose outlines overlap as
    // the whole scene does, so the candidates alone are ordered; but two whose outlines only
    // touch come in whatever order the rest of the scene leaves them, and then the whole view is
    // ordered and cut to the candidates.
    static std::vector<std::pair<double, std::size_t>> order;
    order.clear();
    bool touching = false;
    if (boxed) {
        const internal::Projector turn(iso);
        for (std::size_t a = 0; a < candidates.size() && !touching; ++a)
            for (std::size_t b = a + 1; b < candidates.size() && !touching; ++b) {
                const DrawItem& p = items[candidates[a]];
                const DrawItem& q = items[candidates[b]];
                touching = internal::outlines_touch(turn.turned(p.gx, p.gy, internal::box_of(p)),
                                                    turn.turned(q.gx, q.gy, internal::box_of(q)));
            }
    }
    if (!touching) {
        internal::order_items(iso, camera, reach, items, &candidates, order);
    } else {
        const std::vector<std::size_t>& rank = whole_view_ranks(items, iso, camera, reach, projection);
        std::sort(candidates.begin(), candidates.end(), [&](std::size_t a, std::size_t b) { return rank[a] < rank[b]; });
        for (const std::size_t i : candidates) order.emplace_back(double(rank[i]), i);
    }

    // The last drawn that draws on the pixel is on top: asked from the top down.
    gfx::Surface& surface = probe(x, y);
    surface.set_clip({x, y, 1, 1});
    std::optional<Picked> picked;
    for (auto k = order.size(); k-- > 0 && !picked;) {
        const DrawItem& item = items[order[k].second];
        const ScreenPos pos = internal::item_anchor(projection, item, camera.drawn_scroll());
        for (const gfx::Color before : {FIRST, SECOND}) {
            gfx::fill(surface, before);
            internal::draw_item(surface, iso, item, pos);
            if (surface.pixel(x, y) != before) {
                picked = Picked{order[k].second, {item.gx, item.gy}};
                break;
            }
        }
    }
    surface.clear_clip();
    return picked;
}

std::optional<Picked> pick_item(const IsoRenderer& renderer, std::span<const DrawItem> items, int x, int y) {
    return pick_item(renderer, items, x, y, nullptr);
}

}  // namespace engine
