#include "tarvelune/core/json_reader.hpp"

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "internal/json_input.hpp"
#include "internal/json_reader_adapter.hpp"
#include "internal/json_reader_mapped_text.hpp"
#include "internal/json_reader_router.hpp"

namespace core::json {
namespace {

using internal::FileChanged;
using internal::MappedText;
using internal::Router;
using internal::ValueBuilder;

void replay_into(const Value& value, Router& route) {
    switch (value.kind()) {
        case Kind::null: route.null(); return;
        case Kind::boolean: route.boolean(value.as_bool()); return;
        case Kind::integer: route.integer(value.integer_text()); return;
        case Kind::real: route.real(value.as_real()); return;
        case Kind::string: route.string(value.as_string()); return;
        case Kind::array:
            route.begin_array();
            for (const Value& element : value.as_array()) replay_into(element, route);
            route.end_array();
            return;
        case Kind::object:
            route.begin_object();
            for (const Member& member : value.as_object()) {
                route.key(member.key);
                replay_into(member.value, route);
            }
            route.end_object();
            return;
    }
}

// A file on a system that cannot map it (a network or user-space file system with direct I/O)
// is read whole instead, through the same parse; a change while it is read is found the same way.
void read_unmappable_file(int fd, Handler& handler) {
    struct stat before {};
    if (::fstat(fd, &before) != 0) throw std::system_error(errno, std::generic_category());
    // The NUL after the text, and whitespace is looked at 16 bytes at a time: zeros that far.
    std::string text(static_cast<std::size_t>(before.st_size) + 16, '\0');
    std::size_t got = 0;
    while (got < static_cast<std::size_t>(before.st_size)) {
        const ssize_t n = ::pread(fd, text.data() + got, static_cast<std::size_t>(before.st_size) - got, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::system_error(errno, std::generic_category());
        if (n == 0) throw FileChanged();  // cut short since it was looked at
        got += static_cast<std::size_t>(n);
    }
    const auto changed = [&] {
        struct stat now {};
        return ::fstat(fd, &now) != 0 || now.st_size != before.st_size ||
               now.st_mtim.tv_sec != before.st_mtim.tv_sec || now.st_mtim.tv_nsec != before.st_mtim.tv_nsec;
    };
    try {
        internal::read_text(std::string_view(text.data(), got), handler, nullptr);
    } catch (const ParseError&) {
        if (changed()) throw FileChanged();
        throw;
    }
    if (changed()) throw FileChanged();
}

}  // namespace

internal::FileChanged::FileChanged() : std::runtime_error("the file changed while it was read") {}

void replay(const Value& value, Handler& handler) {
    Router route(handler);
    replay_into(value, route);
}

void read(std::string_view text, Handler& handler) {
    // The NUL after the text, and whitespace is looked at 16 bytes at a time: zeros that far.
    std::string copy(text.size() + 16, '\0');
    text.copy(copy.data(), text.size());
    internal::read_text(std::string_view(copy.data(), text.size()), handler, nullptr);
}

Value parse(std::string_view text) {
    ValueBuilder builder;
    read(text, builder);
    return builder.take();
}

void internal::read_file(int fd, Handler& handler) {
    std::optional<MappedText> maybe;
    try {
        maybe.emplace(fd);
    } catch (const std::system_error& error) {
        if (error.code() != std::errc::no_such_device) throw;
        return read_unmappable_file(fd, handler);
    }
    MappedText& mapped = *maybe;
    try {
        internal::read_text(std::string_view(mapped.text(), mapped.size()), handler, &mapped);
    } catch (const ParseError&) {
        if (mapped.changed()) throw FileChanged();
        throw;
    }
    if (mapped.changed()) throw FileChanged();
}

}  // namespace core::json
