/*
 * Checks who closes a descriptor, and how many more the process can open. The ownership tests keep
 * the plain number aside and ask the kernel about it after the owner has been reset, moved,
 * released or destroyed. The limit tests lower the process's soft limit for their own length, and
 * compare counts of open descriptors to show that probing leaves none behind.
 */
#include "tarvelune/system/file_descriptor.hpp"
#include "tarvelune/system/descriptor_limit.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

// F_GETFD changes nothing and fails on a number that is not open. A number reused by a later open
// would read as open again.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// The iterator's own descriptor is counted too; it is in each count alike, so only comparisons
// between counts mean anything.
int open_descriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

TEST(FileDescriptor, ClosesWhatItHoldsWhenItGoesAndWhenItTakesAnother) {
    int first = -1;
    int second = -1;
    {
        sys::FileDescriptor held(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        first = held.get();
        ASSERT_TRUE(held);
        second = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(held.reset(second), 0);
        EXPECT_FALSE(is_open(first));
        EXPECT_EQ(held.get(), second);
    }
    EXPECT_FALSE(is_open(second));
}

TEST(FileDescriptor, AMoveHandsTheDescriptorOverAndOnlyTheNewOwnerClosesIt) {
    sys::FileDescriptor from(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int fd = from.get();
    sys::FileDescriptor to(std::move(from));
    EXPECT_FALSE(from);
    EXPECT_EQ(to.get(), fd);
    sys::FileDescriptor other;
    other = std::move(to);
    EXPECT_TRUE(is_open(fd));
    // Assigning an empty owner must close what was held, just as destruction does.
    other = sys::FileDescriptor();
    EXPECT_FALSE(is_open(fd));
}

TEST(FileDescriptor, AReleasedDescriptorStaysOpen) {
    int fd = -1;
    {
        sys::FileDescriptor held(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        fd = held.release();
        EXPECT_FALSE(held);
        EXPECT_EQ(held.reset(), 0);  // nothing held: nothing closed
    }
    EXPECT_TRUE(is_open(fd));
    ::close(fd);
}

// Restores the soft limit on descriptors it lowered.
class LowerDescriptorLimit {
public:
    explicit LowerDescriptorLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &_before);
        // Keeps the hard limit as it was, so the soft one can be raised back without privileges.
        rlimit lower = _before;
        lower.rlim_cur = soft;
        _lowered = ::setrlimit(RLIMIT_NOFILE, &lower) == 0;
    }
    ~LowerDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &_before); }
    bool lowered() const { return _lowered; }

private:
    rlimit _before{};
    bool _lowered = false;
};

TEST(DescriptorLimit, SpareDescriptorsAreCountedUpToTheLimitAndNoneIsLeftOpen) {
    const int before = open_descriptors();
    EXPECT_EQ(sys::spare_descriptors(16), 16);
    EXPECT_EQ(sys::spare_descriptors(0), 0);
    EXPECT_EQ(open_descriptors(), before);

    // The lowest free descriptor and the two above it are the only ones left under the limit,
    // once those two are known to be free.
    const int lowest = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    if (is_open(lowest + 1) || is_open(lowest + 2)) GTEST_SKIP() << "descriptors above the lowest free one are taken";
    // The limit is one above the highest number allowed: with 5 as the lowest free descriptor it
    // becomes 8, which leaves 5, 6 and 7.
    const LowerDescriptorLimit limit(static_cast<rlim_t>(lowest + 3));
    ASSERT_TRUE(limit.lowered());
    EXPECT_EQ(sys::spare_descriptors(16), 3);
    EXPECT_EQ(sys::spare_descriptors(2), 2);
    // Still under the lowered limit, where listing the folder itself needs a free descriptor: it
    // would throw if the probe had kept all three.
    EXPECT_EQ(open_descriptors(), before);
}

TEST(DescriptorLimit, RunningOutIsSaidWithTheLimit) {
    const LowerDescriptorLimit limit(64);
    ASSERT_TRUE(limit.lowered());
    EXPECT_EQ(sys::out_of_descriptors(), "out of file descriptors: the game may have only 64 open (ulimit -n)");
}

}  // namespace
