/** @file The process's one random source, seeded from system entropy. */
#pragma once

namespace core::internal {

/// A uniform real in [0, 1) from the process-wide generator.
double uniform_unit();

}  // namespace core::internal
