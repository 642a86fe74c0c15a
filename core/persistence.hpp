/** @file The save manager: named values kept in one JSON file, with per-key codecs. */
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tarvelune/core/json_reader.hpp"
#include "tarvelune/core/json_value.hpp"
#include "tarvelune/core/json_writer.hpp"

namespace core {

/// Ordered named values. A key without a codec holds a json::Value (or a std::reference_wrapper
/// to one, for save); "plantes" holds a core::PlantList (see plant_codec.hpp).
using Mapping = std::vector<std::pair<std::string, std::any>>;

/// Writes a value into the file's text. Throws (any std::exception) on a value it cannot
/// accept; a json::UnwritableValue from the writer means the data cannot be put in the layout.
using Encoder = std::function<void(const std::any& value, json::Writer& out)>;

/// Reads one value as the parser goes: the events of the value's text, then finish().
/// Refuses by throwing any std::exception, from an event or from finish(), with a message that
/// names the key; the first refusal is the one reported, once the whole file has been read.
class ValueReader : public json::Handler {
public:
    /// The value the events described; called once, after its last event.
    virtual std::any finish() = 0;
};

/// Makes a fresh reader for each value of its key in the file.
using Decoder = std::function<std::unique_ptr<ValueReader>()>;

/// The encoder of a codec through plain JSON values, for values too small to be worth
/// streaming: gives the value's json::Value. Throws (any std::exception) on a value it cannot write.
using ValueEncoder = std::function<json::Value(const std::any&)>;
/// The decoder of a codec through plain JSON values: takes the json::Value read. Throws (any
/// std::exception) on a value it cannot accept, with a message naming the key.
using ValueDecoder = std::function<std::any(const json::Value&)>;

/// The save file exists but cannot be used; what() reads "<path>: <cause>".
class LoadError : public std::runtime_error {
public:
    /// `cause` about the file at `path`.
    LoadError(const std::filesystem::path& path, const std::string& cause);
};

/// The save file could not be written; the old one is left whole. what() reads "<path>: <cause>".
class SaveError : public std::runtime_error {
public:
    /// `cause` about the file at `path`.
    SaveError(const std::filesystem::path& path, const std::string& cause);
};

/// The new content is in place and every reader sees it, but the system could not confirm it is
/// on disk (syncing its folder failed), so it may not survive a power cut. The save counts as
/// made: writing the same content again would not make it safer; the next save replaces the
/// file whole anyway. A caller still says so, and a quit still reports a failure.
class SaveNotDurable : public SaveError {
public:
    using SaveError::SaveError;
};

/// Another program changed the save file since this manager read or wrote it: that file is left
/// as it is, and this save went to a new file beside it (`copy`), where every later save of this
/// manager goes too. The content is on disk, but not where the next start reads it, so a caller
/// says so and a quit still reports a failure.
class SaveConflict : public SaveError {
public:
    /// `cause` about the file at `path`; the content went to `copy`.
    SaveConflict(const std::filesystem::path& path, const std::string& cause, std::filesystem::path copy);
    std::filesystem::path copy;  ///< where this save's content is
};

/// No save file is read beyond this size: some 2 million plants, where a farm planted by hand
/// reaches thousands. A larger file (or anything but a regular file) is refused before memory
/// is spent on it, and no larger one is ever written: a save beyond it is refused, so the file
/// on disk always holds a save the next start can read.
inline constexpr std::uint64_t MAX_SAVE_FILE_SIZE = std::uint64_t(256) << 20;

namespace internal {
struct AtomicWriteOptions;
struct FileIdentity;
struct SaveManagerAccess;
}

/// Why a save at `path` could never be replaced, or nothing: the file is a mount point of its
/// own (a single file mounted into a container, say), and the system refuses to rename anything
/// onto it. A game says so at start rather than have every save fail.
std::optional<std::string> why_not_replaceable(const std::filesystem::path& path);

/// Keeps a mapping of named values in one JSON file. One save or load at a time: a
/// BackgroundSaver that uses this manager owns it while a save is running.
class SaveManager {
public:
    /// A relative path is taken from the working directory. The plant codec is registered
    /// under "plantes".
    explicit SaveManager(std::filesystem::path filepath = "data/historique.json");
    ~SaveManager();
    ///@{
    /// Moves what the manager knows of its file along.
    SaveManager(SaveManager&&) noexcept;
    SaveManager& operator=(SaveManager&&) noexcept;
    ///@}

    /// Sets the encoder and decoder of `key`, replacing any earlier pair.
    void register_codec(const std::string& key, Encoder serializer, Decoder deserializer);
    /// The same through plain JSON values: the values are written and read by the same writer
    /// and reader as any other.
    void register_codec(const std::string& key, ValueEncoder serializer, ValueDecoder deserializer);

    /// Writes `data`, in its key order (a repeated key keeps its first place and its last
    /// value), replacing the file atomically and creating its directory first. Throws SaveError
    /// for a value its codec refuses, a key without a codec whose value is not a json::Value,
    /// or any failure to write; the old file is then untouched. When the save is a symbolic
    /// link, the file it leads to is replaced and the link stays. Throws SaveNotDurable when
    /// the new file is in place but may not be on disk yet. Refuses (SaveError) a text larger
    /// than `max_file_size`, which load would refuse.
    ///
    /// Once this manager has read the file (load) or written it, a save replaces it only while
    /// it is still that file (see core::internal::FileIdentity); a file there where load found none counts
    /// as changed, a missing one never does. A changed file stays as it is, and the save goes
    /// to a copy beside it named "<name> (conflicting copy from <game_name> <date> <time>).<ext>"
    /// (with no " from <game_name>" when game_name is empty): SaveConflict says where. Every later save goes to that copy, never to the changed file.
    ///
    /// Where after_save keeps the file later than save() returns, a save that returned may
    /// still not be kept: a caller that must know passes `kept`, which after_save calls once,
    /// with "" when the file is kept or with why it is not, before save() returns or later on
    /// the thread that keeps it. With no after_save, `kept` is called with "" before save()
    /// returns, once the file is in place; it is not called when save() throws before.
    void save(const Mapping& data, const std::function<void(const std::string& why_not)>& kept);
    /// save(data, kept) where none is waiting for the file to be kept.
    void save(const Mapping& data);

    /// Every key of `defaults` in their order, with the file's value where the file has the
    /// key, then the keys only the file has, in file order. No file: a copy of `defaults`, and
    /// nothing is created. Throws LoadError when the file cannot be read, is not a JSON object,
    /// or holds a value its key's decoder refuses, is not a regular file, is larger than
    /// `max_file_size`, needs more memory than there is, or is cut short or written to by
    /// another program while it is read; nothing is written then either.
    Mapping load(const Mapping& defaults);

    std::filesystem::path filepath;  ///< the save file
    /// The game's name as a player knows it, in the name of a conflicting copy (see save());
    /// empty, the copy names no game. launch::run_game() gives it the game's title.
    std::string game_name;
    std::uint64_t max_file_size = MAX_SAVE_FILE_SIZE;  ///< a larger file is refused by load and by save
    /// Called by save() once its content is in place, with the file it was written to (the save
    /// file, or a conflicting copy), before save() returns: what the system needs to keep the
    /// file beyond what a rename and a flush to disk give (a web page's files are copied to the
    /// browser's storage there, which answers later). It calls `kept` once, with "" when the
    /// file is kept or with why it is not ("the browser did not keep the save: ..."), there and
    /// then or later (see save()). May throw SaveError, which save() then throws, and then
    /// does not call `kept`. Empty: a file in place is kept.
    std::function<void(const std::filesystem::path& written, std::function<void(const std::string& why_not)> kept)>
        after_save;

    /// The copy saves go to since another program changed the save file, if one did. Not to be
    /// read while a save runs.
    const std::optional<std::filesystem::path>& conflict_copy() const { return _conflict_copy; }

private:
    friend struct internal::SaveManagerAccess;  // the project's tests and benchmarks
    /// How saves are written (fsync, injected failures), and what the save file is known to be.
    struct Private;
    std::unique_ptr<Private> _private;
    std::optional<std::filesystem::path> _conflict_copy;

    std::map<std::string, Encoder, std::less<>> _serializers;
    std::map<std::string, Decoder, std::less<>> _deserializers;
};

}  // namespace core
