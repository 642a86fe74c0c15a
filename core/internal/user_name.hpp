/** @file Who a user id stands for, in words a message can show. */
#pragma once

#include <string>

#include <sys/types.h>

namespace core::internal {

/// The user's login name, or "uid N" when the system knows none.
std::string user_name(uid_t uid);

}  // namespace core::internal
