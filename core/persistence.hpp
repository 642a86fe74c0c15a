/** @file The save manager: named values kept in one JSON file, with per-key codecs. */
#pragma once

#include <any>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tarvelune/core/atomic_file.hpp"
#include "tarvelune/core/json_value.hpp"

namespace core {

/// Ordered named values. A key without a codec holds a json::Value; "plantes" holds a
/// std::vector<Plante> (or, for save, a std::reference_wrapper to one).
using Mapping = std::vector<std::pair<std::string, std::any>>;

using Encoder = std::function<json::Value(const std::any&)>;
/// Throws (any std::exception) on a value it cannot accept, with a message naming the key.
using Decoder = std::function<std::any(const json::Value&)>;

/// The save file exists but cannot be used; what() reads "<path>: <cause>".
class LoadError : public std::runtime_error {
public:
    LoadError(const std::filesystem::path& path, const std::string& cause);
};

/// The save file could not be written; the old one is left whole. what() reads "<path>: <cause>".
class SaveError : public std::runtime_error {
public:
    SaveError(const std::filesystem::path& path, const std::string& cause);
};

/// Keeps a mapping of named values in one JSON file.
class SaveManager {
public:
    /// A relative path is taken from the working directory. The plant codec is registered
    /// under "plantes".
    explicit SaveManager(std::filesystem::path filepath = "data/historique.json");

    /// Sets the encoder and decoder of `key`, replacing any earlier pair.
    void register_codec(const std::string& key, Encoder serializer, Decoder deserializer);

    /// Writes `data`, in its key order (a repeated key keeps its first place and its last
    /// value), replacing the file atomically and creating its directory first. Throws SaveError
    /// for a value its codec refuses, a key without a codec whose value is not a json::Value,
    /// or any failure to write; the old file is then untouched.
    void save(const Mapping& data);

    /// Every key of `defaults` in their order, with the file's value where the file has the
    /// key, then the keys only the file has, in file order. No file: a copy of `defaults`, and
    /// nothing is created. Throws LoadError when the file cannot be read, is not a JSON object,
    /// or holds a value its key's decoder refuses; nothing is written then either.
    Mapping load(const Mapping& defaults);

    std::filesystem::path filepath;
    AtomicWriteOptions write_options;  ///< for tests and benchmarks: fsync, injected failures

private:
    std::map<std::string, Encoder, std::less<>> _serializers;
    std::map<std::string, Decoder, std::less<>> _deserializers;
    bool _plant_codec = true;    ///< "plantes" still has its own codec, which is read and written directly
    std::size_t _size_hint = 0;  ///< the last save's size, to reserve the next one's text at once
};

}  // namespace core
