/** @file The loader's own reading: a value built from events, and a file read in place. */
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelune/core/json_reader.hpp"
#include "tarvelune/core/json_value.hpp"

namespace core::json {

/// Builds the json::Value the events describe.
class ValueBuilder final : public Handler {
public:
    void null() override;
    void boolean(bool b) override;
    void integer(std::string_view digits) override;
    void real(double d) override;
    void string(std::string_view text) override;
    void begin_array() override;
    void end_array() override;
    void begin_object() override;
    void key(std::string_view name) override;
    void end_object() override;

    /// The value read; null before any event.
    Value take();

private:
    void add(Value&& v);

    struct Open {
        Value container;
        std::string key;  ///< the key of the member this container is the value of
    };
    std::vector<Open> _open;
    std::string _key;
    Value _done;
};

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

}  // namespace core::json
