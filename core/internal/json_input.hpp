/** @file The loader's own reading: a file read in place, and a value built from events. */
#pragma once

#include <stdexcept>

#include "json_value_builder.hpp"
#include "tarvelune/core/json_reader.hpp"

namespace core::json::internal {

/// The file changed under read_file(): cut short, or written to, while it was being read.
class FileChanged : public std::runtime_error {
public:
    FileChanged();
};

/// read() of the whole regular file open at `fd`, mapped into memory rather than copied, with
/// the pages the parser has left given back as it goes, so only a few megabytes of the text are
/// resident at a time. Throws ParseError as read() does, FileChanged when another program cut
/// the file short or wrote to it meanwhile (the parse stops, nothing is read past the cut), and
/// std::system_error when it cannot be looked at, mapped or read. A file its file system cannot
/// map (ENODEV: user-space file systems with direct I/O) is read whole into memory instead,
/// through the same parse. Events handed before a throw are to be thrown away.
void read_file(int fd, Handler& handler);

}  // namespace core::json::internal
