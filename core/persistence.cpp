#include "tarvelune/core/persistence.hpp"

#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "tarvelune/core/json_reader.hpp"
#include "tarvelune/core/json_writer.hpp"
#include "tarvelune/core/plant_codec.hpp"
#include "tarvelune/core/text_file.hpp"

namespace core {
namespace {

const std::string PLANTS = "plantes";

std::string with_path(const std::filesystem::path& path, const std::string& cause) {
    return path.string() + ": " + cause;
}

const json::Value* json_in(const std::any& value) {
    if (const auto* v = std::any_cast<json::Value>(&value)) return v;
    if (const auto* ref = std::any_cast<std::reference_wrapper<const json::Value>>(&value)) return &ref->get();
    if (const auto* ref = std::any_cast<std::reference_wrapper<json::Value>>(&value)) return &ref->get();
    return nullptr;
}

// One entry per distinct key, in order of first appearance: a repeated key keeps its first
// place and takes its last value, as a JSON reader keeps an object's members.
struct Slot {
    std::size_t key;    ///< index of the key's first appearance
    std::size_t value;  ///< index of its last value
};

template <typename Pairs, typename KeyOf>
std::vector<Slot> collapse_repeats(const Pairs& pairs, KeyOf key_of) {
    std::unordered_map<std::string_view, std::size_t> slot_of;
    std::vector<Slot> slots;
    slots.reserve(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto [it, fresh] = slot_of.try_emplace(key_of(pairs[i]), slots.size());
        if (fresh)
            slots.push_back({i, i});
        else
            slots[it->second].value = i;
    }
    return slots;
}

}  // namespace

LoadError::LoadError(const std::filesystem::path& path, const std::string& cause)
    : std::runtime_error(with_path(path, cause)) {}

SaveError::SaveError(const std::filesystem::path& path, const std::string& cause)
    : std::runtime_error(with_path(path, cause)) {}

SaveManager::SaveManager(std::filesystem::path filepath_) : filepath(std::move(filepath_)) {
    register_codec(PLANTS, encode_plantes, decode_plantes);
    // The same codec, but plants go straight between the list and the text: building them into
    // values first costs several allocations per plant.
    _plant_codec = true;
}

void SaveManager::register_codec(const std::string& key, Encoder serializer, Decoder deserializer) {
    if (key == PLANTS) _plant_codec = false;
    _serializers.insert_or_assign(key, std::move(serializer));
    _deserializers.insert_or_assign(key, std::move(deserializer));
}

void SaveManager::save(const Mapping& data) {
    const std::vector<Slot> slots =
        collapse_repeats(data, [](const auto& pair) { return std::string_view(pair.first); });

    // Each member as a value, or as plants written directly.
    struct Out {
        const std::string* key;
        json::Value value;
        const std::vector<Plante>* plants = nullptr;
    };
    std::vector<Out> members;
    members.reserve(slots.size());
    for (const Slot& slot : slots) {
        const std::string& key = data[slot.key].first;
        const std::any& value = data[slot.value].second;
        const auto refuse = [&](const std::string& why) {
            throw SaveError(filepath, "cannot save \"" + key + "\": " + why);
        };
        if (_plant_codec && key == PLANTS) {
            const std::vector<Plante>* plants = plants_in(value);
            if (plants == nullptr) refuse("expected a list of plants (std::vector<core::Plante>)");
            members.push_back({&key, json::Value(), plants});
        } else if (const auto encoder = _serializers.find(key); encoder != _serializers.end()) {
            try {
                members.push_back({&key, encoder->second(value)});
            } catch (const std::exception& e) {
                refuse(e.what());
            }
        } else if (const json::Value* plain = json_in(value)) {
            members.push_back({&key, *plain});
        } else {
            refuse("a key without a codec takes a core::json::Value");
        }
    }

    std::string text;
    text.reserve(_size_hint);  // saves follow each other with about the same size
    try {
        if (members.empty()) {
            text += "{}";
        } else {
            text += '{';
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (i > 0) text += ',';
                json::write_line_break(1, text);
                json::write_string(*members[i].key, text);
                text += ": ";
                if (members[i].plants != nullptr)
                    write_plantes(*members[i].plants, 1, text);
                else
                    json::write(members[i].value, text, 1);
            }
            json::write_line_break(0, text);
            text += '}';
        }
    } catch (const std::invalid_argument& e) {
        throw SaveError(filepath, std::string("cannot save: ") + e.what());
    }
    _size_hint = text.size() + text.size() / 8;

    try {
        create_parent_directories(filepath);
        write_file_atomically(filepath, text, write_options);
    } catch (const WriteError& e) {
        if (e.step == WriteStep::sync_directory) throw SaveNotDurable(filepath, e.what());
        throw SaveError(filepath, e.what());
    }
}

// Any allocation that fails while loading, a huge "plantes" list or the text itself, is said as
// one more reason the file cannot be used.
Mapping SaveManager::load(const Mapping& defaults) try {
    std::optional<std::string> text;
    try {
        text = read_whole_file(filepath, max_file_size);
    } catch (const ReadError& e) {
        throw LoadError(filepath, e.what());
    }
    if (!text) return defaults;

    // Parsed in place, without a copy; a file that needs more care is read again and parsed
    // with a copy kept, which also gives the error's line and column.
    json::Value root;
    PlantReader plant_reader;
    plant_reader.expect(text->size() / 112);  // a saved plant takes some 125 bytes
    PlantReader* const sink = _plant_codec ? &plant_reader : nullptr;
    if (std::optional<json::Value> fast = json::try_parse_in_place(*text, PLANTS, sink)) {
        root = std::move(*fast);
    } else {
        try {
            text = read_whole_file(filepath, max_file_size);
        } catch (const ReadError& e) {
            throw LoadError(filepath, e.what());
        }
        if (!text) return defaults;  // gone in the meantime
        plant_reader = PlantReader();
        try {
            root = json::parse(*text, PLANTS, sink);
        } catch (const json::ParseError& e) {
            throw LoadError(filepath, e.what());
        }
    }
    if (!root.is_object())
        throw LoadError(filepath, "the top level is " + std::string(json::describe(root.kind())) + ", not an object");

    json::Object& members = root.as_object();
    const std::vector<Slot> slots =
        collapse_repeats(members, [](const json::Member& m) { return std::string_view(m.key); });

    Mapping from_file;
    from_file.reserve(slots.size());
    for (const Slot& slot : slots) {
        json::Member& member = members[slot.value];
        const std::string& key = members[slot.key].key;
        if (_plant_codec && key == PLANTS) {
            try {
                from_file.emplace_back(key, std::any(plant_reader.take()));
            } catch (const std::invalid_argument& e) {
                throw LoadError(filepath, e.what());
            }
            continue;
        }
        const auto decoder = _deserializers.find(key);
        if (decoder == _deserializers.end()) {
            from_file.emplace_back(key, std::any(std::move(member.value)));
            continue;
        }
        try {
            from_file.emplace_back(key, decoder->second(member.value));
        } catch (const LoadError&) {
            throw;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            throw LoadError(filepath, e.what());
        }
    }

    // Defaults first, in their order; a file value replaces its key's default in place.
    Mapping merged;
    merged.reserve(defaults.size() + from_file.size());
    std::unordered_map<std::string, std::size_t> place;
    for (const auto& [key, value] : defaults) {
        const auto [it, fresh] = place.try_emplace(key, merged.size());
        if (fresh)
            merged.emplace_back(key, value);
        else
            merged[it->second].second = value;
    }
    for (auto& [key, value] : from_file) {
        const auto [it, fresh] = place.try_emplace(key, merged.size());
        if (fresh)
            merged.emplace_back(std::move(key), std::move(value));
        else
            merged[it->second].second = std::move(value);
    }
    return merged;
} catch (const std::bad_alloc&) {
    throw LoadError(filepath, "not enough memory to load it");
}

}  // namespace core
