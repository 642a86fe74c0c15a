/*
 * Turns the timing log into the cost of one key press, and into frame intervals over a stretch of
 * time. Frames count by the end of their present call, and are sorted first because both the
 * search and the differences need them in time order.
 */
#include "bench/timing/press_figures.hpp"

#include <algorithm>
#include <string_view>

namespace timing {
namespace {

double ms(Nanos nanos) { return static_cast<double>(nanos) / 1e6; }

// Matches a whole last path component: "data/a.json" names "a.json", "data/ba.json" does not.
bool names(const std::string& path, std::string_view name) {
    const std::string_view p = path;
    return p == name || (p.size() > name.size() && p.ends_with(name) && p[p.size() - name.size() - 1] == '/');
}

}  // namespace

std::optional<PressFigures> press_figures(const TimingLog& log, Nanos sent, int sym, const char* save_name) {
    const auto key = std::find_if(log.keys.begin(), log.keys.end(),
                                  [&](const KeyTaken& k) { return k.at >= sent && k.sym == sym && !k.repeat; });
    const auto rename = std::find_if(log.renames.begin(), log.renames.end(), [&](const Rename& r) {
        return r.span.end >= sent && r.rc == 0 && names(r.to, save_name);
    });
    if (key == log.keys.end() || rename == log.renames.end()) return std::nullopt;
    const Nanos renamed = rename->span.end;

    // Frames shown, in order of their showing; the window runs from the last frame before the
    // press to the second after the rename, so a frame held back by the save is inside it.
    std::vector<Nanos> shown;
    for (const Span& present : log.presents) shown.push_back(present.end);
    std::sort(shown.begin(), shown.end());
    const auto after_press = std::lower_bound(shown.begin(), shown.end(), sent);
    const auto after_rename = std::lower_bound(shown.begin(), shown.end(), renamed);
    // The loop below reads the frame before after_press and goes up to after_rename + 2, so both
    // must exist.
    if (after_press == shown.begin() || std::distance(after_rename, shown.end()) < 2) return std::nullopt;

    PressFigures figures;
    // With frames at 10, 26, 70, 86 and 102 ms, a press at 30 and a rename at 75, it visits 70, 86
    // and 102; the longest interval is 70 - 26 = 44 ms.
    for (auto frame = after_press; frame != after_rename + 2; ++frame) {
        figures.longest_frame_ms = std::max(figures.longest_frame_ms, ms(*frame - *(frame - 1)));
    }
    figures.to_rename_ms = ms(renamed - sent);
    figures.waiting_ms = ms(key->at - sent);
    for (const Span& fsync : log.fsyncs) {
        // Only calls lying wholly between press and rename count, and their durations add up.
        if (fsync.begin >= sent && fsync.end <= renamed) figures.fsync_ms += ms(fsync.end - fsync.begin);
    }
    return figures;
}

std::vector<double> frame_intervals_ms(const TimingLog& log, Nanos from, Nanos to) {
    std::vector<Nanos> shown;
    for (const Span& present : log.presents) {
        if (present.end >= from && present.end <= to) shown.push_back(present.end);
    }
    std::sort(shown.begin(), shown.end());
    std::vector<double> intervals;
    // Fewer than two frames give an empty result.
    for (std::size_t i = 1; i < shown.size(); ++i) intervals.push_back(ms(shown[i] - shown[i - 1]));
    return intervals;
}

}  // namespace timing
