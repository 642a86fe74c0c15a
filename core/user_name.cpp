/*
 * Looks up an account's name, falling back on its number.
 */
#include "internal/user_name.hpp"

#include <pwd.h>

#include <vector>

namespace core::internal {

std::string user_name(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(4096);
    // An id without an account can return 0 too, with `found` null.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr && *found->pw_name)
        return found->pw_name;
    return "uid " + std::to_string(uid);
}

}  // namespace core::internal
