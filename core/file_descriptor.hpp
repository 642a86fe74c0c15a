/** @file The owner of an open file descriptor under the name the game model first gave it. */
#pragma once

#include "tarvelune/system/file_descriptor.hpp"

namespace core {

/// The system part's owner of a file descriptor (sys::FileDescriptor), under its older name, for
/// games written against it; the engine's own code names it sys::FileDescriptor.
using FileDescriptor = sys::FileDescriptor;

}  // namespace core
