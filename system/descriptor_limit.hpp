/** @file The limit on open file descriptors: how many are left, and running out of them in words. */
#pragma once

#include <string>

namespace sys {

/// How many more descriptors the process could open now, counted up to `most` (each one is
/// opened and closed again to count it).
int spare_descriptors(int most);

/// Running out of descriptors said with the limit, for a game started under a low `ulimit -n`:
/// "out of file descriptors: the game may have only 8 open (ulimit -n)". "Too many open files"
/// would leave the player to guess which files.
std::string out_of_descriptors();

}  // namespace sys
