/*
 * Turns a failed write step into a WriteError carrying the step and error number, and lets the
 * options inject such a failure.
 */
#include "internal/write_step.hpp"

#include <system_error>

namespace core::internal {

WriteError::WriteError(WriteStep step_, int error_, const std::string& what)
    : std::runtime_error(what), step(step_), error(error_) {}

std::string cause_of(int error) { return std::generic_category().message(error); }

void fail(WriteStep step, int error, const std::string& what) {
    throw WriteError(step, error, what + ": " + cause_of(error));
}

// The hook runs before the fault test, so it sees even the step made to fail.
void maybe_fault(const AtomicWriteOptions& options, WriteStep step, const std::string& what) {
    if (options.before_step) options.before_step(step);
    if (options.fault && options.fault->step == step) fail(step, options.fault->error, what);
}

}  // namespace core::internal
