#include "app/farm_state.hpp"

#include <any>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "app/eco.hpp"
#include "app/main.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/platform.hpp"
#include "tarvelune/states/state_manager.hpp"

namespace app {
namespace {

constexpr const char* SCORE_KEY = "score_eco";
constexpr const char* PLANTS_KEY = "plantes";

bool same_number(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

FarmState::FarmState(states::StateManager& manager, core::SaveManager& save, core::Score& eco)
    : State(manager),
      save(save),
      eco(eco),
      iso{TILE_W, TILE_H, GRID_SIZE},
      camera(SCREEN_W, SCREEN_H),
      renderer(camera, iso),
      player({5, 5}) {
    // How far the farm's hooks draw from an anchor: a tile's diamond to its side and bottom
    // vertices, a stem 20 rows above; the dot and the grey marker lie within.
    renderer.margin = {TILE_W / 2, 20, TILE_W / 2, TILE_H};
    core::Mapping defaults;
    defaults.emplace_back(SCORE_KEY, core::json::Value(100.0));
    defaults.emplace_back(PLANTS_KEY, core::PlantList{});
    core::Mapping loaded = save.load(defaults);

    for (auto& [key, value] : loaded) {
        if (key == SCORE_KEY) {
            const auto* score = std::any_cast<core::json::Value>(&value);
            if (score == nullptr || !score->is_number())
                throw core::LoadError(save.filepath, "\"score_eco\" is not a number");
            eco.value = score->number_as_double();
            _loaded_eco = *score;
        } else if (key == PLANTS_KEY) {
            plantes = std::any_cast<core::PlantList>(std::move(value));
        }
        // Other keys of the file are not the farm's; they are not written again.
    }
}

void FarmState::handle_event(const gfx::Event& event) {
    if (event.type == gfx::EventType::close_request) {
        _save_and_quit();
        return;
    }
    if (event.type != gfx::EventType::key_press) return;

    const engine::GridPos was = player.grid_pos;
    switch (event.key) {
        case gfx::keys::r: iso.rotate(1); break;
        case gfx::keys::z: player.move(0, -1, GRID_SIZE); break;
        case gfx::keys::s: player.move(0, 1, GRID_SIZE); break;
        case gfx::keys::q: player.move(-1, 0, GRID_SIZE); break;
        case gfx::keys::d: player.move(1, 0, GRID_SIZE); break;
        case gfx::keys::e:
            try {
                plantes.emplace_back(player.grid_pos);
            } catch (const std::bad_alloc&) {
                // The farm stays as it was, whole; the next E tries again.
                std::fputs("tarvelune: not enough memory to plant: the farm is left as it was\n", stderr);
                break;
            }
            // One more plant: only its cell's picture is drawn again.
            renderer.mark_changed(engine::DrawItem{"plante", player.grid_pos.x, player.grid_pos.y, {}});
            _persist();
            break;
        case gfx::keys::escape: _save_and_quit(); break;
        default: break;
    }
    if (player.grid_pos != was) {
        // The dot where it stood and where it stands.
        renderer.mark_changed(engine::DrawItem{"player", was.x, was.y, {}});
        renderer.mark_changed(engine::DrawItem{"player", player.grid_pos.x, player.grid_pos.y, {}});
    }
}

void FarmState::update() {
    _report_failed_saves();
    _show_save_trouble();
    camera.update();
}

void FarmState::_show_save_trouble() {
    std::string trouble = saver.trouble();
    if (trouble == _shown_trouble) return;
    // A game started from a menu has nobody reading stderr: the title says it too. Plain ASCII:
    // in the C locale the display library drops a title's UTF-8 form when it holds anything else.
    gfx::set_title(trouble.empty() ? std::string("Tarvelune") : "Tarvelune - save failed: " + trouble);
    _shown_trouble = std::move(trouble);
}

// Only the held arrows move anything between events.
bool FarmState::idle() const { return !camera.scrolling(); }

void FarmState::draw(gfx::Surface& surface) {
    // The renderer draws nothing when the surface still shows this picture, and moves it when
    // only the scroll changed; what the items show is ours to tell it.
    const int eco_value = tile_eco_value(eco.compute());
    if (eco_value != _drawn_eco) renderer.mark_changed();
    _drawn_eco = eco_value;

    _note_new_plants();
    _items.clear();
    _items.reserve(GRID_SIZE * GRID_SIZE + _cell_plants.size() + 1);
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int y = 0; y < GRID_SIZE; ++y) _items.push_back({"tile", x, y, eco_value});
    for (const std::size_t index : _cell_plants) {
        const core::Plante& plante = plantes[index];
        _items.push_back({"plante", plante.grid_pos.x, plante.grid_pos.y, &plante});
    }
    _items.push_back({"player", player.grid_pos.x, player.grid_pos.y, &player});
    renderer.render_frame(surface, {30, 30, 30}, _items);
}

void FarmState::_note_new_plants() {
    for (; _plants_noted < plantes.size(); ++_plants_noted) {
        const engine::GridPos cell = plantes[_plants_noted].grid_pos;
        const auto key = std::uint64_t(std::uint32_t(cell.x)) << 32 | std::uint32_t(cell.y);
        if (_planted_cells.insert(key).second) _cell_plants.push_back(_plants_noted);
    }
}

void FarmState::on_enter() { State::on_enter(); }

void FarmState::on_exit() { State::on_exit(); }

void FarmState::_persist() {
    core::Mapping data;
    try {
        const bool unchanged = _loaded_eco && same_number(eco.value, _loaded_eco->number_as_double());
        data.emplace_back(SCORE_KEY, unchanged ? *_loaded_eco : core::json::Value(eco.value));
        // The plants there are now: a view, not a copy, which stays as it is while more are planted.
        data.emplace_back(PLANTS_KEY, plantes.view());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tarvelune: %s: cannot save: not enough memory; the file keeps the last farm saved\n",
                     save.filepath.c_str());
        _persist_failed = true;
        return;
    }
    _persist_failed = false;
    saver.save(std::move(data));
}

void FarmState::_report_failed_saves() {
    for (const std::string& failure : saver.take_failures()) std::fprintf(stderr, "tarvelune: %s\n", failure.c_str());
}

bool FarmState::save_before_exit() {
    _persist();
    // False too for a farm saved beside a file another program changed: it is not where the
    // next start reads it.
    const bool saved = saver.finish() && !_persist_failed;
    _report_failed_saves();
    return saved;
}

void FarmState::_save_and_quit() {
    // The quit waits for the last save: status 0 only once it is on disk.
    manager.quit(save_before_exit() ? EXIT_SUCCESS : EXIT_FAILURE);
}

}  // namespace app
