#include "tests/support/x_property.hpp"

#include <X11/Xlib.h>

namespace support {
namespace {

// What XGetWindowProperty hands back, freed with the reader.
struct Property {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned char* data = nullptr;

    Property() = default;
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    ~Property() {
        if (data) XFree(data);
    }
};

// At most `longs` 32-bit units of the property, of the type asked for; false when the request
// failed.
bool read(Display* display, Window window, const char* name, Atom type, long longs, Property& out) {
    const Atom property = XInternAtom(display, name, False);
    unsigned long left = 0;
    return XGetWindowProperty(display, window, property, 0, longs, False, type, &out.type, &out.format, &out.items,
                              &left, &out.data) == Success &&
           out.data != nullptr && out.type == type;
}

}  // namespace

std::optional<unsigned long> read_x_number(_XDisplay* display, unsigned long window, const char* name,
                                           unsigned long type) {
    Property property;
    if (!read(display, window, name, type, 1, property) || property.format != 32 || property.items != 1)
        return std::nullopt;
    // Format-32 properties come back as longs, whatever the width of long.
    return *reinterpret_cast<const unsigned long*>(property.data);
}

std::optional<std::string> read_x_text(_XDisplay* display, unsigned long window, const char* name,
                                       unsigned long type) {
    Property property;
    if (!read(display, window, name, type, 1024, property)) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(property.data), property.items);
}

}  // namespace support
