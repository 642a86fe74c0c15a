#include "tarvelune/graphics/draw.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "internal/sdl_access.hpp"

namespace gfx {
namespace {

// Bresenham's error terms for lines that run far off the surface outgrow 64 bits.
__extension__ using Wide = __int128;

// Writes solid pixels into one surface for the length of one drawing call: maps the colour
// through the surface's own format, holds the lock when SDL needs one, and clips every write to
// the surface's clip rectangle (which SDL keeps inside the surface).
class Canvas {
public:
    Canvas(Surface& surface, Color color) : _surface(internal::sdl_surface(surface)) {
        if (_surface == nullptr || _surface->format == nullptr) return;
        _bytes = _surface->format->BytesPerPixel;
        // Formats of less than a byte a pixel (which SDL still counts as one byte) are never
        // drawn on.
        if (_surface->format->BitsPerPixel < 8 || _bytes < 1 || _bytes > 4) return;
        const SDL_Rect& clip = _surface->clip_rect;
        if (clip.w <= 0 || clip.h <= 0) return;
        if (SDL_MUSTLOCK(_surface)) {
            if (SDL_LockSurface(_surface) != 0) return;
            _locked = true;
        }
        if (_surface->pixels == nullptr) return;
        surface.mark_drawn();
        _pixels = static_cast<std::uint8_t*>(_surface->pixels);
        _pitch = _surface->pitch;
        _value = SDL_MapRGB(_surface->format, color.r, color.g, color.b);
        // A 3-byte pixel is its value's low three bytes in the machine's byte order.
        const Uint32 v = _value;
        if (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
            _triple = {Uint8(v), Uint8(v >> 8), Uint8(v >> 16)};
        } else {
            _triple = {Uint8(v >> 16), Uint8(v >> 8), Uint8(v)};
        }
        left = clip.x;
        top = clip.y;
        right = clip.x + clip.w - 1;
        bottom = clip.y + clip.h - 1;
    }

    ~Canvas() {
        if (_locked) SDL_UnlockSurface(_surface);
    }

    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool usable() const { return _pixels != nullptr; }

    /// Pixels x0..x1 of row y, both included; whatever lies outside the clip is dropped.
    void span(std::int64_t y, std::int64_t x0, std::int64_t x1) {
        if (y < top || y > bottom) return;
        x0 = std::max<std::int64_t>(x0, left);
        x1 = std::min<std::int64_t>(x1, right);
        if (x0 > x1) return;
        _write(static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1));
    }

    /// Pixels ceil(x0)..floor(x1) of row y: those whose centre lies in [x0, x1].
    void span(std::int64_t y, double x0, double x1) {
        if (!(x0 <= x1)) return;  // also refuses NaN
        const double first = std::max(std::ceil(x0), double(left));
        const double last = std::min(std::floor(x1), double(right));
        if (first > last) return;
        span(y, static_cast<std::int64_t>(first), static_cast<std::int64_t>(last));
    }

    /// Rows y0..y1 of pixels x0..x1, all included, clipped once for the whole block.
    void block(std::int64_t y0, std::int64_t y1, std::int64_t x0, std::int64_t x1) {
        y0 = std::max<std::int64_t>(y0, top);
        y1 = std::min<std::int64_t>(y1, bottom);
        x0 = std::max<std::int64_t>(x0, left);
        x1 = std::min<std::int64_t>(x1, right);
        if (y0 > y1 || x0 > x1) return;
        const auto first = static_cast<int>(x0);
        const auto last = static_cast<int>(x1);
        // The pixel size is settled once, not per row: a plant's stem is twenty short rows.
        switch (_bytes) {
        case 4: _rows<Uint32>(y0, y1, first, last, _value); break;
        case 2: _rows<Uint16>(y0, y1, first, last, static_cast<Uint16>(_value)); break;
        default:
            for (std::int64_t y = y0; y <= y1; ++y) _write(static_cast<int>(y), first, last);
            break;
        }
    }

    /// One pixel, dropped when outside the clip.
    void dot(std::int64_t x, std::int64_t y) {
        if (x < left || x > right || y < top || y > bottom) return;
        std::uint8_t* p = _pixels + static_cast<std::ptrdiff_t>(y) * _pitch + static_cast<std::ptrdiff_t>(x) * _bytes;
        switch (_bytes) {
        case 4: *reinterpret_cast<Uint32*>(p) = _value; break;
        case 2: *reinterpret_cast<Uint16*>(p) = static_cast<Uint16>(_value); break;
        case 1: *p = static_cast<std::uint8_t>(_value); break;
        default:
            p[0] = _triple[0];
            p[1] = _triple[1];
            p[2] = _triple[2];
            break;
        }
    }

    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

private:
    template <typename Pixel>
    void _rows(std::int64_t y0, std::int64_t y1, int x0, int x1, Pixel value) {
        std::uint8_t* row = _pixels + static_cast<std::ptrdiff_t>(y0) * _pitch;
        const std::size_t count = static_cast<std::size_t>(x1 - x0) + 1;
        for (std::int64_t y = y0; y <= y1; ++y, row += _pitch)
            std::fill_n(reinterpret_cast<Pixel*>(row) + x0, count, value);
    }

    void _write(int y, int x0, int x1) {
        std::uint8_t* row = _pixels + static_cast<std::ptrdiff_t>(y) * _pitch;
        const std::size_t count = static_cast<std::size_t>(x1 - x0) + 1;
        switch (_bytes) {
        case 4: std::fill_n(reinterpret_cast<Uint32*>(row) + x0, count, _value); break;
        case 2: std::fill_n(reinterpret_cast<Uint16*>(row) + x0, count, static_cast<Uint16>(_value)); break;
        case 1: std::memset(row + x0, static_cast<int>(_value & 0xff), count); break;
        default:
            for (std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x0) * 3, *end = p + count * 3; p != end; p += 3) {
                p[0] = _triple[0];
                p[1] = _triple[1];
                p[2] = _triple[2];
            }
            break;
        }
    }

    SDL_Surface* _surface = nullptr;
    bool _locked = false;
    std::uint8_t* _pixels = nullptr;
    int _pitch = 0;
    int _bytes = 0;
    Uint32 _value = 0;
    std::array<Uint8, 3> _triple{};
};

// What a BlendCanvas blends in: a colour with its opacity over each pixel's own, channel by channel,
// out = (colour × a + under × (255 - a) + 127) / 255, the colour under it read as SDL_GetRGB reads
// it and the result stored as SDL_MapRGB stores it. On a surface with alpha of its own the
// colour goes over the pixel by the usual "over" rule, so what lies on nothing keeps the
// colour's own opacity.
class BlendInk {
public:
    BlendInk(const SDL_PixelFormat* format, Rgba color) : _format(format), _color(color) {
        // Without a palette or an alpha channel, each channel of the result depends on that
        // channel of the pixel alone: three small tables of finished, shifted channel values
        // make a pixel three look-ups.
        _tabled = format->palette == nullptr && format->Amask == 0 && format->BytesPerPixel >= 2;
        if (!_tabled) return;
        const auto table = [&](Channel& c, Uint32 mask, Uint8 shift, Uint8 loss, Uint8 over, int which) {
            c.mask = mask;
            c.shift = shift;
            const Uint32 count = (mask >> shift) + 1;
            c.out.resize(count);
            for (Uint32 raw = 0; raw < count; ++raw) {
                // A channel of 8 bits reads back as it is; a narrower one as SDL widens it.
                Uint8 rgb[3] = {Uint8(raw), Uint8(raw), Uint8(raw)};
                if (loss != 0) SDL_GetRGB(raw << shift, format, &rgb[0], &rgb[1], &rgb[2]);
                c.out[raw] = (Uint32(_mix(over, rgb[which], color.a)) >> loss) << shift;
            }
        };
        table(_r, format->Rmask, format->Rshift, format->Rloss, color.r, 0);
        table(_g, format->Gmask, format->Gshift, format->Gloss, color.g, 1);
        table(_b, format->Bmask, format->Bshift, format->Bloss, color.b, 2);
    }

    void row(std::uint8_t* row, int x0, int x1, int bytes) const {
        for (std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x0) * bytes, *end = row + static_cast<std::ptrdiff_t>(x1 + 1) * bytes;
             p != end; p += bytes)
            pixel(p, bytes);
    }

    void rows(std::uint8_t* first, int pitch, std::int64_t count, int x0, int x1, int bytes) const {
        for (std::int64_t k = 0; k < count; ++k, first += pitch) row(first, x0, x1, bytes);
    }

    void pixel(std::uint8_t* p, int bytes) const { _store(p, bytes, _blended(_load(p, bytes))); }

private:
    struct Channel {
        Uint32 mask = 0;
        Uint8 shift = 0;
        std::vector<Uint32> out;  // by the channel's bits in the pixel: the result's, in place
        Uint32 operator()(Uint32 pixel) const { return out[(pixel & mask) >> shift]; }
    };

    static Uint32 _load(const std::uint8_t* p, int bytes) {
        switch (bytes) {
        case 4: { Uint32 v; std::memcpy(&v, p, 4); return v; }
        case 2: { Uint16 v; std::memcpy(&v, p, 2); return v; }
        case 1: return *p;
        default:
            return SDL_BYTEORDER == SDL_LIL_ENDIAN ? Uint32(p[0]) | Uint32(p[1]) << 8 | Uint32(p[2]) << 16
                                                   : Uint32(p[0]) << 16 | Uint32(p[1]) << 8 | Uint32(p[2]);
        }
    }

    static void _store(std::uint8_t* p, int bytes, Uint32 v) {
        switch (bytes) {
        case 4: std::memcpy(p, &v, 4); break;
        case 2: { const auto w = static_cast<Uint16>(v); std::memcpy(p, &w, 2); break; }
        case 1: *p = static_cast<std::uint8_t>(v); break;
        default:
            if (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
                p[0] = Uint8(v), p[1] = Uint8(v >> 8), p[2] = Uint8(v >> 16);
            } else {
                p[0] = Uint8(v >> 16), p[1] = Uint8(v >> 8), p[2] = Uint8(v);
            }
            break;
        }
    }

    // Rounded to the nearest, so 255 gives the colour itself and 0 what lay under it.
    static Uint8 _mix(unsigned over, unsigned under, unsigned a) {
        return static_cast<Uint8>((over * a + under * (255 - a) + 127) / 255);
    }

    Uint32 _blended(Uint32 under) const {
        if (_tabled) return _r(under) | _g(under) | _b(under);
        Uint8 r = 0, g = 0, b = 0, a = 255;
        const unsigned alpha = _color.a;
        if (_format->Amask == 0) {
            SDL_GetRGB(under, _format, &r, &g, &b);
            return SDL_MapRGB(_format, _mix(_color.r, r, alpha), _mix(_color.g, g, alpha), _mix(_color.b, b, alpha));
        }
        SDL_GetRGBA(under, _format, &r, &g, &b, &a);
        // Weights in 255ths of 255ths: the colour's a × 255 and the pixel's a_under × (255 - a).
        const unsigned top = alpha * 255;
        const unsigned low = unsigned(a) * (255 - alpha);
        const unsigned total = top + low;
        if (total == 0) return SDL_MapRGBA(_format, 0, 0, 0, 0);
        const auto channel = [&](unsigned over, unsigned below) {
            return static_cast<Uint8>((over * top + below * low + total / 2) / total);
        };
        return SDL_MapRGBA(_format, channel(_color.r, r), channel(_color.g, g), channel(_color.b, b),
                           static_cast<Uint8>((total + 127) / 255));
    }

    const SDL_PixelFormat* _format;
    Rgba _color;
    bool _tabled = false;
    Channel _r, _g, _b;
};

// A Canvas for a colour with its opacity: the same clipping, each pixel blended by a BlendInk.
class BlendCanvas {
public:
    BlendCanvas(Surface& surface, Rgba color) : _surface(internal::sdl_surface(surface)) {
        if (_surface == nullptr || _surface->format == nullptr) return;
        _bytes = _surface->format->BytesPerPixel;
        if (_surface->format->BitsPerPixel < 8 || _bytes < 1 || _bytes > 4) return;
        const SDL_Rect& clip = _surface->clip_rect;
        if (clip.w <= 0 || clip.h <= 0) return;
        if (SDL_MUSTLOCK(_surface)) {
            if (SDL_LockSurface(_surface) != 0) return;
            _locked = true;
        }
        if (_surface->pixels == nullptr) return;
        surface.mark_drawn();
        _pixels = static_cast<std::uint8_t*>(_surface->pixels);
        _pitch = _surface->pitch;
        _ink.emplace(_surface->format, color);
        left = clip.x;
        top = clip.y;
        right = clip.x + clip.w - 1;
        bottom = clip.y + clip.h - 1;
    }

    ~BlendCanvas() {
        if (_locked) SDL_UnlockSurface(_surface);
    }

    BlendCanvas(const BlendCanvas&) = delete;
    BlendCanvas& operator=(const BlendCanvas&) = delete;

    bool usable() const { return _pixels != nullptr; }

    /// As Canvas::span().
    void span(std::int64_t y, std::int64_t x0, std::int64_t x1) {
        if (y < top || y > bottom) return;
        x0 = std::max<std::int64_t>(x0, left);
        x1 = std::min<std::int64_t>(x1, right);
        if (x0 > x1) return;
        _ink->row(_pixels + static_cast<std::ptrdiff_t>(y) * _pitch, static_cast<int>(x0), static_cast<int>(x1), _bytes);
    }

    /// As Canvas::span().
    void span(std::int64_t y, double x0, double x1) {
        if (!(x0 <= x1)) return;  // also refuses NaN
        const double first = std::max(std::ceil(x0), double(left));
        const double last = std::min(std::floor(x1), double(right));
        if (first > last) return;
        span(y, static_cast<std::int64_t>(first), static_cast<std::int64_t>(last));
    }

    /// As Canvas::block().
    void block(std::int64_t y0, std::int64_t y1, std::int64_t x0, std::int64_t x1) {
        y0 = std::max<std::int64_t>(y0, top);
        y1 = std::min<std::int64_t>(y1, bottom);
        x0 = std::max<std::int64_t>(x0, left);
        x1 = std::min<std::int64_t>(x1, right);
        if (y0 > y1 || x0 > x1) return;
        _ink->rows(_pixels + static_cast<std::ptrdiff_t>(y0) * _pitch, _pitch, y1 - y0 + 1, static_cast<int>(x0),
                   static_cast<int>(x1), _bytes);
    }

    /// As Canvas::dot().
    void dot(std::int64_t x, std::int64_t y) {
        if (x < left || x > right || y < top || y > bottom) return;
        _ink->pixel(_pixels + static_cast<std::ptrdiff_t>(y) * _pitch + static_cast<std::ptrdiff_t>(x) * _bytes, _bytes);
    }

    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

private:
    SDL_Surface* _surface = nullptr;
    bool _locked = false;
    std::uint8_t* _pixels = nullptr;
    int _pitch = 0;
    int _bytes = 0;
    std::optional<BlendInk> _ink;
};

// The pixels a shape covers, gathered before any is painted, so that a blended shape whose
// parts overlap (an outline's joins, a polygon's boundary added to its inside) blends each pixel
// once. Clipped as the canvas it is made for.
class Coverage {
public:
    template <typename Sink>
    explicit Coverage(const Sink& canvas) : left(canvas.left), top(canvas.top), right(canvas.right), bottom(canvas.bottom) {}

    void span(std::int64_t y, std::int64_t x0, std::int64_t x1) {
        if (y < top || y > bottom) return;
        x0 = std::max<std::int64_t>(x0, left);
        x1 = std::min<std::int64_t>(x1, right);
        if (x0 <= x1) _spans.push_back({y, x0, x1});
    }
    void span(std::int64_t y, double x0, double x1) {
        if (!(x0 <= x1)) return;
        const double first = std::max(std::ceil(x0), double(left));
        const double last = std::min(std::floor(x1), double(right));
        if (first <= last) span(y, static_cast<std::int64_t>(first), static_cast<std::int64_t>(last));
    }
    void dot(std::int64_t x, std::int64_t y) { span(y, x, x); }

    /// Paints what was gathered, each pixel once.
    template <typename Sink>
    void paint(Sink& canvas) {
        std::sort(_spans.begin(), _spans.end());
        for (std::size_t i = 0; i < _spans.size();) {
            const std::int64_t y = _spans[i][0];
            std::int64_t from = _spans[i][1];
            std::int64_t to = _spans[i][2];
            for (++i; i < _spans.size() && _spans[i][0] == y && _spans[i][1] <= to + 1; ++i) to = std::max(to, _spans[i][2]);
            canvas.span(y, from, to);
        }
    }

    int left, top, right, bottom;

private:
    std::vector<std::array<std::int64_t, 3>> _spans;  // row, first and last column
};

// A sink of one pixel: notes whether a filler would write the pixel (x, y), with the clip of a
// surface that holds that pixel alone.
struct PixelProbe {
    PixelProbe(int x, int y) : left(x), top(y), right(x), bottom(y) {}

    void span(std::int64_t y, std::int64_t x0, std::int64_t x1) {
        hit = hit || (y == top && x0 <= left && left <= x1);
    }
    void span(std::int64_t y, double x0, double x1) {
        hit = hit || (y == top && std::ceil(x0) <= double(left) && double(left) <= std::floor(x1));
    }

    int left, top, right, bottom;
    bool hit = false;
};

bool all_finite(std::span<const ScreenPos> points) {
    return std::all_of(points.begin(), points.end(),
                       [](ScreenPos p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// An edge kept top end first (left end first when level), so the two polygons that share an
// edge compute exactly the same crossings whichever way each of them runs along it.
struct Edge {
    double x0, y0, x1, y1;

    Edge(ScreenPos a, ScreenPos b) {
        if (b.y < a.y || (b.y == a.y && b.x < a.x)) std::swap(a, b);
        x0 = a.x;
        y0 = a.y;
        x1 = b.x;
        y1 = b.y;
    }

    bool level() const { return y0 == y1; }

    /// Where a row between y0 and y1 meets a slanted edge. Multiplying before dividing keeps
    /// whole-number crossings of whole-number edges exact, so pixel centres on the boundary are
    /// found; the ends are returned as they are for the same reason.
    double x_at(double y) const {
        if (y == y0) return x0;
        if (y == y1) return x1;
        const double product = (y - y0) * (x1 - x0);
        if (std::isfinite(product)) return x0 + product / (y1 - y0);
        // Coordinates near the limits of double overflow above; blending the ends cannot.
        const double t = (0.5 * y - 0.5 * y0) / (0.5 * y1 - 0.5 * y0);
        return x0 * (1 - t) + x1 * t;
    }
};

struct RowRange {
    std::int64_t first;
    std::int64_t last;
};

// The surface rows a shape spanning [y_min, y_max] can touch (empty when first > last).
template <typename Sink>
RowRange rows(const Sink& canvas, double y_min, double y_max) {
    const double first = std::max(std::ceil(y_min), double(canvas.top));
    const double last = std::min(std::floor(y_max), double(canvas.bottom));
    if (first > last) return {1, 0};
    return {static_cast<std::int64_t>(first), static_cast<std::int64_t>(last)};
}

double cross(ScreenPos o, ScreenPos a, ScreenPos b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

bool convex_quad(std::span<const ScreenPos> p) {
    bool left_turn = false;
    bool right_turn = false;
    for (std::size_t i = 0; i < 4; ++i) {
        const double turn = cross(p[i], p[(i + 1) % 4], p[(i + 2) % 4]);
        // Far-off corners can overflow the product; the even-odd filler is right for any shape.
        if (std::isnan(turn)) return false;
        left_turn = left_turn || turn > 0;
        right_turn = right_turn || turn < 0;
    }
    return !(left_turn && right_turn);
}

// Rounds down; d > 0.
std::int64_t floor_div(std::int64_t n, std::int64_t d) {
    const std::int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

// Whole numbers this small keep every product of two differences within 64 bits.
constexpr double SMALL = 1 << 29;

bool small_whole_numbers(std::span<const ScreenPos> points) {
    return std::all_of(points.begin(), points.end(), [](ScreenPos p) {
        return std::abs(p.x) <= SMALL && std::abs(p.y) <= SMALL && p.x == double(std::int64_t(p.x)) &&
               p.y == double(std::int64_t(p.y));
    });
}

// An edge with whole-number ends, walked down a row at a time: the crossing kept as its floor and
// the remainder of its fraction, so a row costs additions and no division. Kept top end first,
// like Edge.
class EdgeWalk {
public:
    EdgeWalk(ScreenPos a, ScreenPos b) {
        if (b.y < a.y || (b.y == a.y && b.x < a.x)) std::swap(a, b);
        x0 = std::int64_t(a.x);
        y0 = std::int64_t(a.y);
        x1 = std::int64_t(b.x);
        y1 = std::int64_t(b.y);
        _dx = x1 - x0;
        _dy = y1 - y0;
        if (_dy > 0) {
            _q_step = floor_div(_dx, _dy);
            _r_step = _dx - _q_step * _dy;
        }
    }

    bool level() const { return _dy == 0; }

    /// Places a slanted edge on a row in [y0, y1].
    void start(std::int64_t row) {
        const std::int64_t n = (row - y0) * _dx;
        const std::int64_t q = floor_div(n, _dy);
        _floor = x0 + q;
        _rest = n - q * _dy;
    }

    std::int64_t floor() const { return _floor; }
    std::int64_t ceil() const { return _floor + (_rest != 0); }

    void step() {
        _floor += _q_step;
        _rest += _r_step;
        if (_rest >= _dy) {
            ++_floor;
            _rest -= _dy;
        }
    }

    std::int64_t x0, y0, x1, y1;

private:
    std::int64_t _dx = 0, _dy = 0, _q_step = 0, _r_step = 0, _floor = 0, _rest = 0;
};

// The fillers write through a sink: a Canvas on a surface, or a PixelProbe that asks whether one
// pixel would be written, so that hit-testing a shape runs the very arithmetic that draws it.

// The tiles' case: a convex quadrilateral with whole-number corners, in integers throughout.
template <typename Sink>
void fill_convex_whole_quad(Sink& canvas, std::span<const ScreenPos> p) {
    std::array<EdgeWalk, 4> edges{EdgeWalk(p[0], p[1]), EdgeWalk(p[1], p[2]), EdgeWalk(p[2], p[3]), EdgeWalk(p[3], p[0])};
    const auto [y_min, y_max] = std::minmax({p[0].y, p[1].y, p[2].y, p[3].y});
    const std::int64_t first = std::max<std::int64_t>(std::int64_t(y_min), canvas.top);
    const std::int64_t last = std::min<std::int64_t>(std::int64_t(y_max), canvas.bottom);
    for (EdgeWalk& e : edges) {
        if (!e.level() && e.y1 >= first) e.start(std::max(e.y0, first));
    }
    for (std::int64_t row = first; row <= last; ++row) {
        std::int64_t from = std::numeric_limits<std::int64_t>::max();
        std::int64_t to = std::numeric_limits<std::int64_t>::min();
        for (EdgeWalk& e : edges) {
            if (row < e.y0 || row > e.y1) continue;
            if (e.level()) {
                from = std::min(from, e.x0);
                to = std::max(to, e.x1);
            } else {
                from = std::min(from, e.ceil());
                to = std::max(to, e.floor());
                e.step();
            }
        }
        canvas.span(row, from, to);
    }
}

// A convex quadrilateral: each row meets it in one closed interval whose ends lie on edges, so
// the row's span runs from the leftmost to the rightmost edge crossing. No sorting, no
// allocation.
template <typename Sink>
void fill_convex_quad(Sink& canvas, std::span<const ScreenPos> p) {
    if (small_whole_numbers(p)) {
        fill_convex_whole_quad(canvas, p);
        return;
    }
    const std::array<Edge, 4> edges{Edge(p[0], p[1]), Edge(p[1], p[2]), Edge(p[2], p[3]), Edge(p[3], p[0])};
    const auto [y_min, y_max] = std::minmax({p[0].y, p[1].y, p[2].y, p[3].y});
    const RowRange range = rows(canvas, y_min, y_max);
    for (std::int64_t row = range.first; row <= range.last; ++row) {
        const double y = double(row);
        double from = std::numeric_limits<double>::infinity();
        double to = -from;
        for (const Edge& e : edges) {
            if (y < e.y0 || y > e.y1) continue;
            const double a = e.level() ? e.x0 : e.x_at(y);
            const double b = e.level() ? e.x1 : a;
            from = std::min(from, a);
            to = std::max(to, b);
        }
        canvas.span(row, from, to);
    }
}

// Any polygon, by the even-odd rule, with an active edge list. Crossings are counted on edges
// that are open at their bottom end, so each row's inside comes out in pairs; the boundary
// pixels that rule leaves out (bottom vertices, level edges) are added from the closed edges.
template <typename Sink>
void fill_any_polygon(Sink& canvas, std::span<const ScreenPos> points) {
    std::vector<Edge> edges;
    edges.reserve(points.size());
    double y_min = points[0].y;
    double y_max = points[0].y;
    for (std::size_t i = 0; i < points.size(); ++i) {
        edges.emplace_back(points[i], points[(i + 1) % points.size()]);
        y_min = std::min(y_min, points[i].y);
        y_max = std::max(y_max, points[i].y);
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });

    const RowRange range = rows(canvas, y_min, y_max);
    std::vector<const Edge*> active;
    std::vector<double> crossings;
    std::size_t next = 0;
    for (std::int64_t row = range.first; row <= range.last; ++row) {
        const double y = double(row);
        for (; next < edges.size() && edges[next].y0 <= y; ++next) active.push_back(&edges[next]);
        std::erase_if(active, [y](const Edge* e) { return e->y1 < y; });

        crossings.clear();
        for (const Edge* e : active) {
            if (y < e->y1) {
                const double x = e->x_at(y);
                if (!std::isnan(x)) crossings.push_back(x);  // a NaN would upset the sort
            }
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) canvas.span(row, crossings[i], crossings[i + 1]);

        for (const Edge* e : active) {
            if (e->level()) {
                canvas.span(row, e->x0, e->x1);
            } else {
                const double x = e->x_at(y);
                canvas.span(row, x, x);
            }
        }
    }
}

// Lines are drawn within a square of ±1e15 pixels: far beyond any screen, yet small enough that
// the line arithmetic stays exact.
constexpr double FAR = 1e15;

std::int64_t round_coordinate(double v) {
    return static_cast<std::int64_t>(std::clamp(std::floor(v + 0.5), -FAR, FAR));
}

// Cuts segment a–b down to its part inside the square, keeping its direction, so a far-off end
// leaves the visible part where it was. The cut is measured from whichever of the two ends and
// the midpoint lies nearest the screen, which keeps it exact while one end is near and for lines
// centred on the screen. False when the segment misses the square.
bool bring_in(ScreenPos& a, ScreenPos& b) {
    const auto reach = [](ScreenPos p) { return std::max(std::abs(p.x), std::abs(p.y)); };
    if (reach(a) <= FAR && reach(b) <= FAR) return true;
    // Halves, so that neither the difference nor the sum of two huge coordinates can overflow.
    const ScreenPos half{0.5 * b.x - 0.5 * a.x, 0.5 * b.y - 0.5 * a.y};
    const ScreenPos middle{0.5 * a.x + 0.5 * b.x, 0.5 * a.y + 0.5 * b.y};
    // The segment is base + s·half for s in [s0, s1].
    ScreenPos base = a;
    double s0 = 0;
    double s1 = 2;
    if (reach(middle) < reach(base)) {
        base = middle;
        s0 = -1;
        s1 = 1;
    }
    if (reach(b) < reach(base)) {
        base = b;
        s0 = -2;
        s1 = 0;
    }
    const double whole0 = s0;
    const double whole1 = s1;
    const auto keep = [&](double from, double step) {
        if (step == 0) return std::abs(from) <= FAR;
        double enter = (-FAR - from) / step;
        double leave = (FAR - from) / step;
        if (enter > leave) std::swap(enter, leave);
        s0 = std::max(s0, enter);
        s1 = std::min(s1, leave);
        return s0 <= s1;
    };
    if (!keep(base.x, half.x) || !keep(base.y, half.y)) return false;
    const auto at = [&](double s) { return ScreenPos{base.x + s * half.x, base.y + s * half.y}; };
    const ScreenPos from = s0 > whole0 ? at(s0) : a;
    const ScreenPos to = s1 < whole1 ? at(s1) : b;
    a = from;
    b = to;
    return true;
}

// Rounds up; d > 0.
Wide ceil_div(Wide n, Wide d) {
    const Wide q = n / d;
    return (n % d != 0 && n > 0) ? q + 1 : q;
}

struct LineStart {
    std::int64_t steps;  ///< q = ceil(n / 2b), for n = 2·k·a − b
    std::int64_t rest;   ///< q·2b − n, in [0, 2b)
};

// Where a line stands k steps from its start, as Bresenham's error term; k ≥ 0, b > 0, |a| ≤ b.
// The 128-bit division is only needed for lines that reach far beyond any screen.
LineStart line_start(std::int64_t k, std::int64_t a, std::int64_t b) {
    constexpr std::int64_t small = std::int64_t(1) << 30;
    const std::int64_t d = 2 * b;
    if (k < small && b < small) {
        const std::int64_t n = 2 * k * a - b;
        const std::int64_t q = -floor_div(-n, d);
        return {q, q * d - n};
    }
    const Wide n = Wide(2) * k * a - b;
    const Wide q = ceil_div(n, d);
    return {static_cast<std::int64_t>(q), static_cast<std::int64_t>(q * d - n)};
}

// A Bresenham line, both ends included. A tie between two pixels goes to the one nearer the
// line's upper end, which makes the line the same drawn either way and a mirrored shape the
// mirror image. Only the stretch inside the clip is walked, so far-off ends cost nothing.
template <typename Sink>
void line(Sink& canvas, std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
    const std::int64_t adx = bx > ax ? bx - ax : ax - bx;
    const std::int64_t ady = by > ay ? by - ay : ay - by;
    if (adx >= ady) {
        // One pixel a column: y = ay + ceil((2k·dy − dx) / 2dx) at column ax + k, which is the
        // nearest row with ties rounded up the screen.
        if (ax > bx) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        const std::int64_t dx = bx - ax;
        const std::int64_t dy = by - ay;
        if (dx == 0) {
            canvas.dot(ax, ay);
            return;
        }
        const std::int64_t first = std::max<std::int64_t>(ax, canvas.left);
        const std::int64_t last = std::min<std::int64_t>(bx, canvas.right);
        if (first > last) return;
        const std::int64_t step = 2 * dx;
        const LineStart start = line_start(first - ax, dy, dx);
        std::int64_t rest = start.rest;
        std::int64_t y = ay + start.steps;
        for (std::int64_t x = first; x <= last; ++x) {
            canvas.dot(x, y);
            rest -= 2 * dy;
            if (rest < 0) {
                ++y;
                rest += step;
            } else if (rest >= step) {
                --y;
                rest -= step;
            }
        }
    } else {
        // One pixel a row, walked downward: the offset from the top end's column is rounded with
        // ties toward that column.
        if (ay > by) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        const std::int64_t dy = by - ay;
        const std::int64_t side = bx >= ax ? 1 : -1;
        const std::int64_t first = std::max<std::int64_t>(ay, canvas.top);
        const std::int64_t last = std::min<std::int64_t>(by, canvas.bottom);
        if (first > last) return;
        const std::int64_t step = 2 * dy;
        const LineStart start = line_start(first - ay, adx, dy);
        std::int64_t rest = start.rest;
        std::int64_t x = ax + side * start.steps;
        for (std::int64_t y = first; y <= last; ++y) {
            canvas.dot(x, y);
            rest -= 2 * adx;
            if (rest < 0) {
                x += side;
                rest += step;
            }
        }
    }
}

std::int64_t isqrt(std::int64_t v) {
    auto s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(v)));
    while (s > 0 && s * s > v) --s;
    while ((s + 1) * (s + 1) <= v) ++s;
    return s;
}

template <typename Sink>
void disc(Sink& canvas, std::int64_t cx, std::int64_t cy, std::int64_t radius) {
    if (radius < 0) return;
    const std::int64_t first = std::max<std::int64_t>(cy - radius, canvas.top);
    const std::int64_t last = std::min<std::int64_t>(cy + radius, canvas.bottom);
    const std::int64_t r2 = radius * radius;
    for (std::int64_t y = first; y <= last; ++y) {
        const std::int64_t half = isqrt(r2 - (y - cy) * (y - cy));
        canvas.span(y, cx - half, cx + half);
    }
}

// A thick outline: each side a band around the line between the rounded vertices, and a disc at
// every vertex to round the joins. Even widths come out one pixel wider, so the band stays
// centred on the line.
template <typename Sink>
void thick_outline(Sink& canvas, std::span<const ScreenPos> points, int width) {
    const std::int64_t half = width / 2;
    for (std::size_t i = 0; i < points.size(); ++i) {
        ScreenPos a = points[i];
        ScreenPos b = points[(i + 1) % points.size()];
        // A joint beyond the square is too far off for even the widest pen to reach the screen.
        if (std::abs(a.x) <= FAR && std::abs(a.y) <= FAR) disc(canvas, round_coordinate(a.x), round_coordinate(a.y), half);
        if (!bring_in(a, b)) continue;
        a = {double(round_coordinate(a.x)), double(round_coordinate(a.y))};
        b = {double(round_coordinate(b.x)), double(round_coordinate(b.y))};
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (length == 0) continue;
        const double nx = -(b.y - a.y) / length * double(half);
        const double ny = (b.x - a.x) / length * double(half);
        const std::array<ScreenPos, 4> band{{{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny},
                                             {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}};
        fill_convex_quad(canvas, band);
    }
}

}  // namespace

void fill(Surface& surface, Color color) {
    Canvas canvas(surface, color);
    if (!canvas.usable()) return;
    // Row by row with plain stores rather than SDL_FillRect: SDL's fill streams past the cache,
    // so every tile drawn after it fetched its rows from memory again, and the frame took twice
    // as long.
    canvas.block(canvas.top, canvas.bottom, canvas.left, canvas.right);
}

void fill_polygon(Surface& surface, Color color, std::span<const ScreenPos> points) {
    if (points.empty() || !all_finite(points)) return;
    Canvas canvas(surface, color);
    if (!canvas.usable()) return;
    if (points.size() == 4 && convex_quad(points)) {
        fill_convex_quad(canvas, points);
    } else {
        fill_any_polygon(canvas, points);
    }
}

bool fill_polygon_covers(std::span<const ScreenPos> points, int x, int y) {
    if (points.empty() || !all_finite(points)) return false;
    PixelProbe probe(x, y);
    if (points.size() == 4 && convex_quad(points)) {
        fill_convex_quad(probe, points);
    } else {
        fill_any_polygon(probe, points);
    }
    return probe.hit;
}

void draw_polygon(Surface& surface, Color color, std::span<const ScreenPos> points, int width) {
    if (points.empty() || width < 1 || !all_finite(points)) return;
    Canvas canvas(surface, color);
    if (!canvas.usable()) return;
    if (width > 1) {
        thick_outline(canvas, points, width);
        return;
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        ScreenPos a = points[i];
        ScreenPos b = points[(i + 1) % points.size()];
        if (!bring_in(a, b)) continue;
        line(canvas, round_coordinate(a.x), round_coordinate(a.y), round_coordinate(b.x), round_coordinate(b.y));
    }
}

void fill_rect(Surface& surface, Color color, int left, int top, int width, int height) {
    if (width <= 0 || height <= 0) return;
    Canvas canvas(surface, color);
    if (!canvas.usable()) return;
    canvas.block(top, std::int64_t(top) + height - 1, left, std::int64_t(left) + width - 1);
}

void fill_circle(Surface& surface, Color color, int cx, int cy, int radius) {
    if (radius < 0) return;
    Canvas canvas(surface, color);
    if (!canvas.usable()) return;
    disc(canvas, cx, cy, radius);
}

namespace {

Color solid(Rgba c) { return {c.r, c.g, c.b}; }

}  // namespace

// With their opacity: 255 is the solid drawing itself, pixel for pixel; 0 draws nothing and
// leaves the surface's version alone. Shapes that paint a pixel once (a convex polygon, a
// rectangle, a disc) blend as they go; the others gather their pixels first.
namespace internal {

void fill_blended(Surface& surface, Rgba color) {
    if (color.a == 255) return fill(surface, solid(color));
    if (color.a == 0) return;
    BlendCanvas canvas(surface, color);
    if (!canvas.usable()) return;
    canvas.block(canvas.top, canvas.bottom, canvas.left, canvas.right);
}

void fill_polygon_blended(Surface& surface, Rgba color, std::span<const ScreenPos> points) {
    if (color.a == 255) return fill_polygon(surface, solid(color), points);
    if (color.a == 0 || points.empty() || !all_finite(points)) return;
    BlendCanvas canvas(surface, color);
    if (!canvas.usable()) return;
    if (points.size() == 4 && convex_quad(points)) {
        fill_convex_quad(canvas, points);
        return;
    }
    Coverage coverage(canvas);
    fill_any_polygon(coverage, points);
    coverage.paint(canvas);
}

void draw_polygon_blended(Surface& surface, Rgba color, std::span<const ScreenPos> points, int width) {
    if (color.a == 255) return draw_polygon(surface, solid(color), points, width);
    if (color.a == 0 || points.empty() || width < 1 || !all_finite(points)) return;
    BlendCanvas canvas(surface, color);
    if (!canvas.usable()) return;
    Coverage coverage(canvas);
    if (width > 1) {
        thick_outline(coverage, points, width);
    } else {
        for (std::size_t i = 0; i < points.size(); ++i) {
            ScreenPos a = points[i];
            ScreenPos b = points[(i + 1) % points.size()];
            if (!bring_in(a, b)) continue;
            line(coverage, round_coordinate(a.x), round_coordinate(a.y), round_coordinate(b.x), round_coordinate(b.y));
        }
    }
    coverage.paint(canvas);
}

void fill_rect_blended(Surface& surface, Rgba color, int left, int top, int width, int height) {
    if (color.a == 255) return fill_rect(surface, solid(color), left, top, width, height);
    if (color.a == 0 || width <= 0 || height <= 0) return;
    BlendCanvas canvas(surface, color);
    if (!canvas.usable()) return;
    canvas.block(top, std::int64_t(top) + height - 1, left, std::int64_t(left) + width - 1);
}

void fill_circle_blended(Surface& surface, Rgba color, int cx, int cy, int radius) {
    if (color.a == 255) return fill_circle(surface, solid(color), cx, cy, radius);
    if (color.a == 0 || radius < 0) return;
    BlendCanvas canvas(surface, color);
    if (!canvas.usable()) return;
    disc(canvas, cx, cy, radius);
}

}  // namespace internal

}  // namespace gfx
