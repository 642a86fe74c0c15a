/** @file One property of an X window read back, as a test reads a window's title, process or manager. */
#pragma once

#include <optional>
#include <string>

// Xlib's own headers define macros (None, Status, Bool...) that clash with the tests' code, so
// they stay in the .cpp; windows and atoms are their plain resource ids here.
struct _XDisplay;

namespace support {

/// The one 32-bit item of the window's property `name` (a window, a process id), when it holds
/// exactly one of the type `type` (an atom, such as XA_WINDOW or XA_CARDINAL); nothing when the
/// window has no such property or the server refused the request.
std::optional<unsigned long> read_x_number(_XDisplay* display, unsigned long window, const char* name,
                                           unsigned long type);

/// The window's property `name` as text, when it is of the type `type` (such as UTF8_STRING);
/// nothing when the window has no such property or the server refused the request.
std::optional<std::string> read_x_text(_XDisplay* display, unsigned long window, const char* name,
                                       unsigned long type);

}  // namespace support
