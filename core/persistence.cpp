#include "core/persistence.hpp"

#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "core/json_reader.hpp"
#include "core/json_writer.hpp"
#include "core/plant_codec.hpp"
#include "core/text_file.hpp"

namespace core {
namespace {

std::string with_path(const std::filesystem::path& path, const std::string& cause) {
    return path.string() + ": " + cause;
}

const json::Value* json_in(const std::any& value) {
    if (const auto* v = std::any_cast<json::Value>(&value)) return v;
    if (const auto* ref = std::any_cast<std::reference_wrapper<const json::Value>>(&value)) return &ref->get();
    if (const auto* ref = std::any_cast<std::reference_wrapper<json::Value>>(&value)) return &ref->get();
    return nullptr;
}

// Where each key first appears, so a repeated key keeps its first place and takes its last value.
template <typename Pairs, typename KeyOf>
std::vector<std::size_t> last_value_first_place(const Pairs& pairs, KeyOf key_of,
                                                std::vector<std::size_t>& source) {
    std::unordered_map<std::string_view, std::size_t> place;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto [it, fresh] = place.try_emplace(key_of(pairs[i]), order.size());
        if (fresh) {
            order.push_back(i);
            source.push_back(i);
        } else {
            source[it->second] = i;
        }
    }
    return order;
}

}  // namespace

LoadError::LoadError(const std::filesystem::path& path, const std::string& cause)
    : std::runtime_error(with_path(path, cause)) {}

SaveError::SaveError(const std::filesystem::path& path, const std::string& cause)
    : std::runtime_error(with_path(path, cause)) {}

SaveManager::SaveManager(std::filesystem::path filepath_) : filepath(std::move(filepath_)) {
    register_codec("plantes", encode_plantes, decode_plantes);
}

void SaveManager::register_codec(const std::string& key, Encoder serializer, Decoder deserializer) {
    _serializers.insert_or_assign(key, std::move(serializer));
    _deserializers.insert_or_assign(key, std::move(deserializer));
}

void SaveManager::save(const Mapping& data) {
    std::vector<std::size_t> source;
    const std::vector<std::size_t> order =
        last_value_first_place(data, [](const auto& pair) { return std::string_view(pair.first); }, source);

    json::Object payload;
    payload.reserve(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::string& key = data[order[k]].first;
        const std::any& value = data[source[k]].second;
        const auto encoder = _serializers.find(key);
        if (encoder != _serializers.end()) {
            try {
                payload.push_back({key, encoder->second(value)});
            } catch (const std::exception& e) {
                throw SaveError(filepath, "cannot save \"" + key + "\": " + e.what());
            }
        } else if (const json::Value* plain = json_in(value)) {
            payload.push_back({key, *plain});
        } else {
            throw SaveError(filepath, "cannot save \"" + key + "\": a key without a codec takes a core::json::Value");
        }
    }

    std::string text;
    text.reserve(_size_hint);  // saves follow each other with about the same size
    try {
        json::write(json::Value(std::move(payload)), text);
    } catch (const std::invalid_argument& e) {
        throw SaveError(filepath, std::string("cannot save: ") + e.what());
    }
    _size_hint = text.size() + text.size() / 8;

    if (filepath.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(filepath.parent_path(), ec);
        if (ec)
            throw SaveError(filepath, "cannot create directory " + filepath.parent_path().string() + ": " + ec.message());
    }
    try {
        write_file_atomically(filepath, text, write_options);
    } catch (const std::system_error& e) {
        throw SaveError(filepath, "cannot write: " + e.code().message());
    }
}

Mapping SaveManager::load(const Mapping& defaults) {
    std::optional<std::string> text;
    try {
        text = read_whole_file(filepath);
    } catch (const std::system_error& e) {
        throw LoadError(filepath, "cannot read: " + e.code().message());
    }
    if (!text) return defaults;

    json::Value root;
    try {
        root = json::parse(*text);
    } catch (const json::ParseError& e) {
        throw LoadError(filepath, e.what());
    }
    if (!root.is_object())
        throw LoadError(filepath, "the top level is " + std::string(json::describe(root.kind())) + ", not an object");

    json::Object& members = root.as_object();
    std::vector<std::size_t> source;
    const std::vector<std::size_t> order =
        last_value_first_place(members, [](const json::Member& m) { return std::string_view(m.key); }, source);

    Mapping from_file;
    from_file.reserve(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        json::Member& member = members[source[k]];
        const std::string& key = members[order[k]].key;
        const auto decoder = _deserializers.find(key);
        if (decoder == _deserializers.end()) {
            from_file.emplace_back(key, std::any(std::move(member.value)));
            continue;
        }
        try {
            from_file.emplace_back(key, decoder->second(member.value));
        } catch (const LoadError&) {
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
}

}  // namespace core
