/** @file What the project's own tests and benchmarks may reach inside a save manager: how its saves are written. */
#pragma once

#include <optional>
#include <string>

#include "tarvelune/core/persistence.hpp"
#include "atomic_file.hpp"

namespace core {

/// What a SaveManager keeps to itself.
struct SaveManager::Private {
    internal::AtomicWriteOptions write_options;
    /// What the save file is known to be: unset before any load or save (a save then replaces
    /// whatever is there); holding nothing when load found no file.
    std::optional<std::optional<internal::FileIdentity>> known;
    /// The real name of the save when its first conflicting copy was made: later copies are
    /// named after it too.
    std::string copy_of;
};

namespace internal {

struct SaveManagerAccess {
    static AtomicWriteOptions& write_options(SaveManager& manager) { return manager._private->write_options; }
};

/// How `manager`'s saves are written: fsync on or off (for a benchmark of the rest), a failure
/// injected at one step, a change of the file system just before one. Not for games.
inline AtomicWriteOptions& write_options(SaveManager& manager) { return SaveManagerAccess::write_options(manager); }

}  // namespace internal
}  // namespace core
