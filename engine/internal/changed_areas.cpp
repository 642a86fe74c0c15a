#include "changed_areas.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace engine::internal {
namespace {

constexpr int BAND = 32;        // rows a band of many rectangles is gathered in
constexpr int NEAR = 32;        // columns between two pieces of a band that are joined still
constexpr std::size_t MANY = 12;  // more than this, and they are gathered in bands first
constexpr std::int64_t SPARE = 32 * 32;  // pixels a join may cover beyond what the two covered

std::int64_t area_of(const gfx::Rect& r) { return std::int64_t(r.w) * r.h; }

// Each band of rows gets the pieces of the rectangles crossing it, joined where they overlap or
// lie within NEAR columns of each other.
void by_bands(std::vector<gfx::Rect>& areas) {
    int top = areas.front().y, bottom = areas.front().y + areas.front().h;
    for (const gfx::Rect& r : areas) top = std::min(top, r.y), bottom = std::max(bottom, r.y + r.h);
    std::vector<std::pair<int, int>> pieces;
    std::vector<gfx::Rect> out;
    for (int y = top; y < bottom; y += BAND) {
        const int y1 = std::min(y + BAND, bottom);
        pieces.clear();
        for (const gfx::Rect& r : areas)
            if (r.y < y1 && r.y + r.h > y) pieces.emplace_back(r.x, r.x + r.w);
        std::sort(pieces.begin(), pieces.end());
        for (std::size_t k = 0; k < pieces.size();) {
            int x0 = pieces[k].first, x1 = pieces[k].second;
            int from = y1, to = y;  // the rows the joined pieces reach within the band
            for (; k < pieces.size() && pieces[k].first <= x1 + NEAR; ++k) x1 = std::max(x1, pieces[k].second);
            for (const gfx::Rect& r : areas)
                if (r.y < y1 && r.y + r.h > y && r.x < x1 && r.x + r.w > x0)
                    from = std::min(from, std::max(r.y, y)), to = std::max(to, std::min(r.y + r.h, y1));
            out.push_back({x0, from, x1 - x0, to - from});
        }
    }
    areas = std::move(out);
}

}  // namespace

void gather_areas(std::vector<gfx::Rect>& areas) {
    std::erase_if(areas, [](const gfx::Rect& r) { return r.empty(); });
    if (areas.empty()) return;
    if (areas.size() > MANY) by_bands(areas);
    // Joined two by two while a join covers no more than the two did, with a little to spare (a
    // walking character's two places, bands of one width), but never a diagonal of bands into
    // its bounding box; and always where two overlap: the areas are drawn one after another, and a pixel drawn over twice would
    // blend a translucent drawing twice.
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < areas.size() && !joined; ++i)
            for (std::size_t j = i + 1; j < areas.size() && !joined; ++j) {
                const gfx::Rect both = gfx::bounding_union(areas[i], areas[j]);
                const bool overlap = !gfx::intersection(areas[i], areas[j]).empty();
                if (!overlap && area_of(both) > area_of(areas[i]) + area_of(areas[j]) + SPARE)
                    continue;
                areas[i] = both;
                areas.erase(areas.begin() + std::ptrdiff_t(j));
                joined = true;
            }
    }
}

}  // namespace engine::internal
