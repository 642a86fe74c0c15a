/*
 * Finds which process holds a flock lock on a file by scanning the kernel's lock table, matching
 * each entry's device and inode numbers against the caller's.
 */
#include "internal/lock_holder.hpp"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/sysmacros.h>

namespace core::internal {
namespace {

// "fe:01:1234567": the device's major and minor numbers in hexadecimal, then the inode.
bool names_file(const std::string& field, dev_t device, ino_t inode) {
    const std::size_t first = field.find(':');
    // Adding 1 to npos would wrap to 0 and search from the start, so npos is passed on and finds
    // nothing.
    const std::size_t second = field.find(':', first == std::string::npos ? first : first + 1);
    if (first == std::string::npos || second == std::string::npos) return false;
    unsigned long major_number = 0;
    unsigned long minor_number = 0;
    unsigned long long inode_number = 0;
    const char* text = field.data();
    // Comparing the end pointers refuses a part with trailing characters: "fe" reads as 254, while
    // "12x" stops at the x.
    return std::from_chars(text, text + first, major_number, 16).ptr == text + first &&
           std::from_chars(text + first + 1, text + second, minor_number, 16).ptr == text + second &&
           std::from_chars(text + second + 1, text + field.size(), inode_number).ptr == text + field.size() &&
           major_number == major(device) && minor_number == minor(device) && inode_number == inode;
}

}  // namespace

LockHolder flock_holder(dev_t device, ino_t inode) {
    std::ifstream list("/proc/locks");
    if (!list) return {};
    LockHolder holder{true, false, 0};
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:01:1234567 0 EOF"; a waiter's line has "->" after the number.
    for (std::string line; std::getline(list, line);) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;) fields.push_back(word);
        // The size check comes first because fields 4 (pid) and 5 (file) are read below.
        if (fields.size() < 6 || fields[1] == "->" || fields[1] != "FLOCK") continue;
        if (!names_file(fields[5], device, inode)) continue;
        holder.held = true;
        int pid = 0;
        std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), pid);
        // An unparsable or negative pid becomes 0, with held still true.
        holder.pid = pid > 0 ? pid : 0;
        // A shared lock can have several holders; the first listed is reported.
        return holder;
    }
    return holder;
}

}  // namespace core::internal
