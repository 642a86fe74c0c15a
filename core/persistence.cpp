#include "tarvelune/core/persistence.hpp"

#include <cerrno>
#include <ctime>
#include <exception>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tarvelune/core/plant_codec.hpp"
#include "tarvelune/system/byte_count.hpp"
#include "internal/conflict_copy.hpp"
#include "internal/json_input.hpp"
#include "internal/save_manager_access.hpp"
#include "internal/text_file.hpp"

namespace core {
namespace {

using internal::conflict_copy_name;
using internal::create_parent_directories;
using internal::FileIdentity;
using internal::identity_of;
using internal::open_for_reading;
using internal::ReadError;
using internal::ReplaceOnly;
using internal::write_file_atomically;
using internal::WriteError;
using internal::WriteStep;
using internal::Written;

std::string with_path(const std::filesystem::path& path, const std::string& cause) {
    return path.string() + ": " + cause;
}

// The name of a copy made now: see core::internal::conflict_copy_name.
std::string conflict_copy_name_now(const std::string& game, const std::string& save_name, int attempt) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) ::gmtime_r(&now, &local);
    return conflict_copy_name(game, save_name, attempt, local);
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

// A value read into a json::Value, for keys without a codec and for codecs through values.
class PlainReader final : public ValueReader {
public:
    explicit PlainReader(const ValueDecoder* decode = nullptr) : _decode(decode) {}
    void null() override { _builder.null(); }
    void boolean(bool b) override { _builder.boolean(b); }
    void integer(std::string_view digits) override { _builder.integer(digits); }
    void real(double d) override { _builder.real(d); }
    void string(std::string_view text) override { _builder.string(text); }
    void begin_array() override { _builder.begin_array(); }
    void end_array() override { _builder.end_array(); }
    void begin_object() override { _builder.begin_object(); }
    void key(std::string_view name) override { _builder.key(name); }
    void end_object() override { _builder.end_object(); }
    std::any finish() override {
        if (_decode == nullptr) return std::any(_builder.take());
        return (*_decode)(_builder.take());
    }

private:
    json::internal::ValueBuilder _builder;
    const ValueDecoder* _decode;
};

// The file's top-level object: each member's value goes to a reader of its own, chosen by its
// key, which the parser gives its events straight to. A refusal is kept, and the rest of that
// value read through, so the whole text is still checked; a key the file holds twice counts by
// its last value, refused or not.
class Members final : public json::Handler {
public:
    explicit Members(const std::map<std::string, Decoder, std::less<>>& decoders) : _decoders(decoders) {}

    // Only the top level comes here: every member's value goes to its reader.
    void null() override { _scalar(json::Kind::null); }
    void boolean(bool) override { _scalar(json::Kind::boolean); }
    void integer(std::string_view) override { _scalar(json::Kind::integer); }
    void real(double) override { _scalar(json::Kind::real); }
    void string(std::string_view) override { _scalar(json::Kind::string); }
    void begin_array() override { _open(json::Kind::array); }
    void begin_object() override { _open(json::Kind::object); }
    void end_array() override { --_depth; }
    void end_object() override { --_depth; }

    void key(std::string_view name) override {
        if (_depth != 1) return;  // inside a top-level array, which is refused anyway
        _members.push_back({std::string(name), {}, {}});
        const auto decoder = _decoders.find(name);
        _reader = decoder == _decoders.end() ? std::make_unique<PlainReader>() : decoder->second();
    }

    json::Handler* value_handler() override { return _reader.get(); }

    void value_handled(std::exception_ptr refusal) override {
        Member& member = _members.back();
        member.refusal = std::move(refusal);
        if (!member.refusal) {
            try {
                member.value = _reader->finish();
            } catch (...) {
                member.refusal = std::current_exception();
            }
        }
        _reader.reset();
    }

    /// The kind of the top-level value when it is not an object.
    std::optional<json::Kind> not_an_object() const { return _top; }

    /// The members in order of first appearance, each with its last value. Throws the first
    /// refusal among those values.
    std::vector<std::pair<std::string, std::any>> take(const std::filesystem::path& path) {
        const std::vector<Slot> slots =
            collapse_repeats(_members, [](const Member& m) { return std::string_view(m.key); });
        for (const Slot& slot : slots) {
            if (!_members[slot.value].refusal) continue;
            try {
                std::rethrow_exception(_members[slot.value].refusal);
            } catch (const LoadError&) {
                throw;
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception& e) {
                throw LoadError(path, e.what());
            }
        }
        std::vector<std::pair<std::string, std::any>> result;
        result.reserve(slots.size());
        for (const Slot& slot : slots)
            result.emplace_back(_members[slot.key].key, std::move(_members[slot.value].value));
        return result;
    }

private:
    struct Member {
        std::string key;
        std::any value;
        std::exception_ptr refusal;
    };

    void _scalar(json::Kind kind) {
        if (_depth == 0) _top = kind;
    }

    void _open(json::Kind kind) {
        if (_depth++ == 0 && kind != json::Kind::object) _top = kind;
    }

    const std::map<std::string, Decoder, std::less<>>& _decoders;
    int _depth = 0;
    std::unique_ptr<ValueReader> _reader;
    std::vector<Member> _members;
    std::optional<json::Kind> _top;
};

}  // namespace

LoadError::LoadError(const std::filesystem::path& path, const std::string& cause)
    : std::runtime_error(with_path(path, cause)) {}

SaveError::SaveError(const std::filesystem::path& path, const std::string& cause)
    : std::runtime_error(with_path(path, cause)) {}

SaveConflict::SaveConflict(const std::filesystem::path& path, const std::string& cause, std::filesystem::path copy_)
    : SaveError(path, cause), copy(std::move(copy_)) {}

SaveManager::SaveManager(std::filesystem::path filepath_)
    : filepath(std::move(filepath_)), _private(std::make_unique<Private>()) {
    register_codec("plantes", plant_encoder(), plant_decoder());
}

SaveManager::~SaveManager() = default;
SaveManager::SaveManager(SaveManager&&) noexcept = default;
SaveManager& SaveManager::operator=(SaveManager&&) noexcept = default;

void SaveManager::register_codec(const std::string& key, Encoder serializer, Decoder deserializer) {
    _serializers.insert_or_assign(key, std::move(serializer));
    _deserializers.insert_or_assign(key, std::move(deserializer));
}

void SaveManager::register_codec(const std::string& key, ValueEncoder serializer, ValueDecoder deserializer) {
    register_codec(
        key, [encode = std::move(serializer)](const std::any& value, json::Writer& out) { json::replay(encode(value), out); },
        [decode = std::make_shared<ValueDecoder>(std::move(deserializer))] {
            return std::make_unique<PlainReader>(decode.get());
        });
}

void SaveManager::save(const Mapping& data) { save(data, {}); }

void SaveManager::save(const Mapping& data, const std::function<void(const std::string& why_not)>& kept) {
    json::Writer out;
    try {
        out.begin_object();
        for (const Slot& slot : collapse_repeats(data, [](const auto& pair) { return std::string_view(pair.first); })) {
            const std::string& key = data[slot.key].first;
            const std::any& value = data[slot.value].second;
            const auto encoder = _serializers.find(key);
            const json::Value* plain = encoder == _serializers.end() ? json_in(value) : nullptr;
            if (encoder == _serializers.end() && plain == nullptr)
                throw SaveError(filepath, "cannot save \"" + key + "\": a key without a codec takes a core::json::Value");
            out.key(key);
            try {
                if (plain != nullptr)
                    json::replay(*plain, out);
                else
                    encoder->second(value, out);
            } catch (const json::UnwritableValue&) {
                throw;
            } catch (const std::bad_alloc&) {
                throw;  // said as memory run out, not as the value's fault
            } catch (const std::exception& e) {
                throw SaveError(filepath, "cannot save \"" + key + "\": " + e.what());
            }
        }
        out.end_object();
    } catch (const json::UnwritableValue& e) {
        throw SaveError(filepath, std::string("cannot save: ") + e.what());
    }
    const std::vector<std::string_view> pieces = out.take();
    std::uint64_t size = 0;
    for (const std::string_view piece : pieces) size += piece.size();
    // The next start would refuse a larger file: the one on disk is kept instead.
    if (size > max_file_size)
        throw SaveError(filepath, "cannot save: the save would take " + std::to_string(size) +
                                      " bytes, more than the limit of " + sys::bytes_in_words(max_file_size) +
                                      " a save file may have to be read again; the file keeps what was saved last");

    const bool to_copy = _conflict_copy.has_value();
    const std::filesystem::path destination = to_copy ? *_conflict_copy : filepath;
    ReplaceOnly only;
    // A copy is never written through a link: one put in its place is another program's file,
    // and the save goes to a new copy beside it.
    only.follow_last_link = !to_copy;
    std::string save_name;  // the real name of the save, when a first copy is named after it
    if (_private->known) {
        only.file = *_private->known;
        only.conflict_name = [&](const std::string& real_name, int attempt) {
            // A copy of a copy is named after the save, as the first copy was, not after the copy.
            if (!to_copy) save_name = real_name;
            return conflict_copy_name_now(game_name, to_copy ? _private->copy_of : real_name, attempt);
        };
    }
    const auto copied = [&](const Written& written) {
        if (!to_copy) _private->copy_of = save_name;
        _conflict_copy = written.path;
    };
    try {
        create_parent_directories(destination);
        const auto conflict = [&](const Written& written, const std::string& also) {
            return SaveConflict(filepath,
                                destination.string() + " was changed by another program while the game ran, so it is "
                                                       "left as it is; this save is written beside it in " +
                                    written.path.string() + also,
                                written.path);
        };
        Written written;
        try {
            written = write_file_atomically(destination, pieces, _private->write_options, _private->known ? &only : nullptr);
        } catch (const WriteError& e) {
            if (!e.written) throw;
            // In place, only maybe not on disk yet: what is there is known all the same.
            _private->known = e.written->identity;
            if (!e.written->conflict) throw;
            copied(*e.written);
            throw conflict(*e.written, " (" + std::string(e.what()) + ")");
        }
        _private->known = written.identity;
        // The content is in place: whatever the system still needs to keep it is done now, or
        // begun, for `kept` to hear of its end.
        if (after_save)
            after_save(written.path, kept ? kept : [](const std::string&) {});
        else if (kept)
            kept("");
        if (written.conflict) {
            copied(written);
            throw conflict(written, "");
        }
    } catch (const WriteError& e) {
        if (e.step == WriteStep::sync_directory) throw SaveNotDurable(filepath, e.what());
        throw SaveError(filepath, e.what());
    }
}

// Any allocation that fails while loading, a huge "plantes" list or the text itself, is said as
// one more reason the file cannot be used.
Mapping SaveManager::load(const Mapping& defaults) try {
    std::optional<std::vector<std::pair<std::string, std::any>>> from_file;
    {
        std::optional<sys::FileDescriptor> file;
        try {
            file = open_for_reading(filepath, max_file_size);
        } catch (const ReadError& e) {
            throw LoadError(filepath, e.what());
        }
        // What the file is, so that a save never writes over another program's newer one.
        _private->known = file ? std::optional<FileIdentity>(identity_of(file->get())) : std::nullopt;
        if (!file) return defaults;
        // Read in one pass over the file mapped into memory: no copy of the text is made.
        Members members(_deserializers);
        try {
            json::internal::read_file(file->get(), members);
        } catch (const json::ParseError& e) {
            throw LoadError(filepath, e.what());
        } catch (const json::internal::FileChanged&) {
            throw LoadError(filepath, "the file changed while it was read (another program cut it short or wrote to it); "
                                      "nothing was loaded");
        } catch (const std::system_error& e) {
            throw LoadError(filepath, "cannot read: " + e.code().message());
        }
        if (const std::optional<json::Kind> top = members.not_an_object())
            throw LoadError(filepath, "the top level is " + std::string(json::describe(*top)) + ", not an object");
        from_file = members.take(filepath);
    }

    // Defaults first, in their order; a file value replaces its key's default in place, and a
    // key the file holds twice takes its last value.
    Mapping merged;
    merged.reserve(defaults.size() + from_file->size());
    std::unordered_map<std::string, std::size_t> place;
    for (const auto& [key, value] : defaults) {
        const auto [it, fresh] = place.try_emplace(key, merged.size());
        if (fresh)
            merged.emplace_back(key, value);
        else
            merged[it->second].second = value;
    }
    for (auto& [key, value] : *from_file) {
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
