// What a load is measured against: a handler that takes every event and does nothing with it,
// and RapidJSON's own SAX reader with such a handler.
#pragma once

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string_view>

#include <rapidjson/filereadstream.h>
#include <rapidjson/reader.h>

#include "core/internal/json_input.hpp"
#include "tarvelune/core/json_reader.hpp"

/// Does nothing with any event, as whichever kind of handler `Base` is (core::json::Handler,
/// core::ValueReader): what the reader costs without the work of a codec.
template <typename Base>
using Deaf = core::json::BaseHandler<Base>;

/// Whether the file open at `fd` reads, through the load's reader, into `handler`.
inline bool reads(int fd, core::json::Handler& handler) {
    try {
        core::json::internal::read_file(fd, handler);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

/// The file read by the RapidJSON SAX reader into a handler that does nothing, through its own
/// FileReadStream, as RapidJSON reads a file; false when it cannot be opened or does not parse.
inline bool read_with_rapidjson(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char buffer[1 << 16];
    rapidjson::FileReadStream stream(file, buffer, sizeof buffer);
    rapidjson::BaseReaderHandler<> nothing;
    rapidjson::Reader reader;
    const bool ok = !reader.Parse<rapidjson::kParseNanAndInfFlag>(stream, nothing).IsError();
    std::fclose(file);
    return ok;
}
