/*
 * Checks that text written to stderr is taken during a capture and that stderr works as before
 * afterwards. Each test first points descriptor 2 at a memory file standing for the real stderr,
 * then starts the capture on top of it. Scopes end in reverse order, so the capture gives back the
 * memory file before the fixture restores the process's own stderr.
 */
#include "tarvelune/system/stderr_capture.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

// Points this process's stderr at a file of the test's own while it lives, so what reaches the
// real stderr can be read back.
class StderrInAFile {
public:
    StderrInAFile() {
        std::fflush(stderr);
        _file = ::memfd_create("test-stderr", MFD_CLOEXEC);
        // Asks for a number of 3 or above, so the copy cannot land on a standard descriptor that
        // happens to be closed.
        _saved = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
        ::dup2(_file, 2);
    }
    ~StderrInAFile() {
        std::fflush(stderr);
        ::dup2(_saved, 2);
        ::close(_saved);
        ::close(_file);
    }
    std::string text() const {
        std::fflush(stderr);
        std::string text;
        char buffer[256];
        off_t at = 0;
        // Descriptor 2 shares its file offset with _file, so pread with a position of its own
        // reads from the start without moving the place where the next write goes.
        for (ssize_t got; (got = ::pread(_file, buffer, sizeof buffer, at)) > 0; at += got)
            text.append(buffer, static_cast<std::size_t>(got));
        return text;
    }

private:
    int _file = -1;
    int _saved = -1;
};

// Writes to the descriptor directly, past stdio, so the capture has to work below the FILE.
void write_to_stderr(const std::string& text) {
    [[maybe_unused]] const ssize_t written = ::write(2, text.data(), text.size());
}

TEST(StderrCapture, TakesTheLinesWrittenMeanwhileAndGivesStderrBack) {
    const StderrInAFile real;
    write_to_stderr("before\n");
    std::string taken;
    {
        sys::StderrCapture capture;
        // Between them, the two writes hold trailing blanks, a carriage return, an empty line and
        // one of spaces only. All of these must vanish, and the remaining lines be joined with ";
        // ".
        std::fprintf(stderr, "Xlib: connection to \":0\" refused by server  \r\n");
        write_to_stderr("\n   \nAuthorization required, but no authorization protocol specified\n");
        taken = capture.finish();
        write_to_stderr("after\n");
        // A second finish has nothing to return, and must not take what was written after the
        // first.
        EXPECT_EQ(capture.finish(), "");
    }
    EXPECT_EQ(taken, "Xlib: connection to \":0\" refused by server; "
                     "Authorization required, but no authorization protocol specified");
    EXPECT_EQ(real.text(), "before\nafter\n");
}

TEST(StderrCapture, GivesStderrBackWhenItGoesUnfinished) {
    const StderrInAFile real;
    {
        const sys::StderrCapture capture;
        write_to_stderr("said while taken\n");
    }
    write_to_stderr("after\n");
    // The captured line is dropped, not passed on late.
    EXPECT_EQ(real.text(), "after\n");
}

TEST(StderrCapture, KeepsOnlyTheFirstFewKilobytesOfALibraryThatWillNotStop) {
    const StderrInAFile real;
    sys::StderrCapture capture;
    for (int line = 0; line < 1000; ++line) write_to_stderr("line " + std::to_string(line) + "\n");
    const std::string taken = capture.finish();
    EXPECT_TRUE(taken.starts_with("line 0; line 1; line 2"));
    EXPECT_GE(taken.size(), 4000u);
    EXPECT_LT(taken.size(), 6000u);  // all 1000 lines would take some 9900
    // What exceeds the cap is discarded as well, and does not spill over to the real stderr.
    EXPECT_EQ(real.text(), "");
}

}  // namespace
