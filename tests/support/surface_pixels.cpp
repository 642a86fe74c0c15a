/*
 * Turns drawings into ordered sets of pixels and compares them with references computed apart from
 * the drawing. A test collects what a surface holds, builds the expected set from a predicate, for
 * which the exact polygon test can serve, and gets a readable difference of the two. Two further
 * checks take whole surfaces: one compares raw row bytes, the other compares pixel values and
 * looks up each difference in the areas the surface has noted.
 */
#include "tests/support/surface_pixels.hpp"

#include <algorithm>
#include <cstring>
#include <sstream>

#include <SDL.h>

#include "graphics/internal/sdl_access.hpp"

namespace support {
namespace {

// Holds the product of two 64-bit differences without overflow. The differences themselves are
// taken in 64 bits first, so they must fit there.
__extension__ using Wide = __int128;

void list_some(std::ostream& out, const char* title, const PixelSet& pixels) {
    if (pixels.empty()) return;
    out << "\n  " << title << " (" << pixels.size() << "):";
    int shown = 0;
    for (const auto& [x, y] : pixels) {
        // Twelve pixels are printed and a thirteenth becomes the dots; the count in the title
        // stays complete.
        if (++shown > 12) {
            out << " ...";
            break;
        }
        out << " (" << x << ", " << y << ")";
    }
}

}  // namespace

PixelSet painted(const gfx::Surface& surface, gfx::Color ink) {
    PixelSet out;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            if (surface.pixel(x, y) == ink) out.emplace(x, y);
        }
    }
    return out;
}

PixelSet pixels_where(int width, int height, const std::function<bool(int, int)>& inside) {
    PixelSet out;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (inside(x, y)) out.emplace(x, y);
        }
    }
    return out;
}

testing::AssertionResult same_pixels(const PixelSet& actual, const PixelSet& expected) {
    PixelSet missing;
    PixelSet extra;
    // Both ranges must be sorted alike, which std::set ensures by ordering on x, then y.
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
                        std::inserter(missing, missing.end()));
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(),
                        std::inserter(extra, extra.end()));
    if (missing.empty() && extra.empty()) return testing::AssertionSuccess();
    std::ostringstream out;
    out << "pixels differ";
    list_some(out, "missing", missing);
    list_some(out, "unexpected", extra);
    return testing::AssertionFailure() << out.str();
}

bool polygon_covers(std::span<const IntPoint> polygon, std::int64_t x, std::int64_t y) {
    bool inside = false;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const IntPoint a = polygon[i];
        const IntPoint b = polygon[(i + 1) % polygon.size()];
        const Wide turn = Wide(b.x - a.x) * (y - a.y) - Wide(b.y - a.y) * (x - a.x);
        if (turn == 0 && std::min(a.x, b.x) <= x && x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= y &&
            y <= std::max(a.y, b.y)) {
            return true;
        }
        // An end on the row itself counts with the ends of smaller y, so a vertex shared by two
        // edges is not counted twice as the boundary passes through it. Horizontal edges never get
        // in here.
        if ((a.y > y) != (b.y > y)) {
            // Does the edge cross the row to the right of x?
            const Wide along = Wide(y - a.y) * (b.x - a.x);
            const Wide to_point = Wide(x - a.x) * (b.y - a.y);
            // Compares the crossing's x with the point's, multiplied by b.y - a.y instead of
            // divided, so the comparison turns round when that is negative. For a = (4, 0), b =
            // (4, 4) and the point (1, 2), along is 0 and to_point is -12, so the edge lies to the
            // right and flips the result.
            if (b.y > a.y ? along > to_point : along < to_point) inside = !inside;
        }
    }
    return inside;
}

int first_differing_row(const gfx::Surface& a, const gfx::Surface& b) {
    const SDL_Surface* x = gfx::internal::sdl_surface(a);
    const SDL_Surface* y = gfx::internal::sdl_surface(b);
    // Only the bytes of real pixels count: the padding up to the pitch may differ between equal
    // pictures.
    const std::size_t bytes = std::size_t(x->w) * x->format->BytesPerPixel;
    for (int row = 0; row < x->h; ++row)
        if (std::memcmp(static_cast<const char*>(x->pixels) + row * x->pitch,
                        static_cast<const char*>(y->pixels) + row * y->pitch, bytes) != 0)
            return row;
    return -1;
}

std::optional<Pixel> unnoted_change(const gfx::Surface& before, const gfx::Surface& after) {
    if (!after.changes_known()) return std::nullopt;
    const auto noted = [&](int x, int y) {
        for (const gfx::Rect& r : after.changed_areas())
            if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
        return false;
    };
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y) && !noted(x, y)) return Pixel{x, y};
    return std::nullopt;
}

}  // namespace support
