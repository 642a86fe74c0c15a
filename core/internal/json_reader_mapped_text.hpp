/** @file A file's text mapped into memory for the reader, guarded against the file being cut
 * short under it. */
#pragma once

#include <cstddef>

#include <signal.h>
#include <sys/stat.h>

namespace core::json::internal {

/// The SIGBUS guard of one mapped text: the part of the address space it covers, and whether a
/// fault there found the file cut short.
struct SigbusGuard {
    char* begin;
    char* end;
    std::size_t page;
    volatile sig_atomic_t cut;
};

/// The file mapped into memory with a NUL after its last byte, as the parser reads a string.
/// Pages the parser has left behind are given back as it goes, so only a window of the text is
/// ever resident, however large the file. While it lives, the thread's SIGBUS guard covers it:
/// pages another program takes away by cutting the file short read as zeros, which the parser
/// takes for the end of the text, and changed() says so.
class MappedText {
public:
    /// Maps the regular file open at `fd`. Throws std::system_error when it cannot be looked at
    /// or mapped (ENODEV: its file system cannot map files; EINVAL: not a regular file).
    explicit MappedText(int fd);
    ~MappedText();
    MappedText(const MappedText&) = delete;
    MappedText& operator=(const MappedText&) = delete;

    /// The text, NUL-terminated; "" for an empty file.
    const char* text() const { return _text != nullptr ? _text : ""; }
    std::size_t size() const { return _size; }

    /// Whether the file was cut short, or written to, since it was mapped.
    bool changed() const;

    /// Gives back the whole pages before `at`, some megabytes at a time. Asked at every closing
    /// bracket, so the look is inline.
    void release_before(const char* at) {
        if (at - _released >= RELEASE_STEP) _release_pages_before(at);
    }

private:
    static constexpr std::ptrdiff_t RELEASE_STEP = 8 << 20;
    void _release_pages_before(const char* at);

    int _fd;
    struct stat _before {};
    char* _text = nullptr;
    char* _released = nullptr;
    std::size_t _size = 0;
    std::size_t _length = 0;
    std::size_t _page = 4096;
    SigbusGuard _guard{};
    SigbusGuard* _outer = nullptr;  ///< the guard this one stands in for while it lives
};

}  // namespace core::json::internal
