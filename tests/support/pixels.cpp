/*
 * Prints colours, points and boxes as readable text and finds a colour's bounding box by scanning
 * the whole image row by row, so a failed comparison can show its values.
 */
#include "tests/support/pixels.hpp"

#include <algorithm>

namespace support {

std::ostream& operator<<(std::ostream& out, Rgb colour) {
    return out << '(' << colour.r << ", " << colour.g << ", " << colour.b << ')';
}

std::ostream& operator<<(std::ostream& out, Point point) {
    return out << '(' << point.x << ", " << point.y << ')';
}

std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << "x " << box.min.x << ".." << box.max.x << ", y " << box.min.y << ".." << box.max.y;
}

std::optional<Box> Image::find(Rgb colour) const {
    std::optional<Box> box;
    for (int y = 0; y < _height; ++y) {
        for (int x = 0; x < _width; ++x) {
            if (at(x, y) != colour) continue;
            if (!box) {
                box = Box{{x, y}, {x, y}};
                continue;
            }
            box->min.x = std::min(box->min.x, x);
            box->max.x = std::max(box->max.x, x);
            // Rows are visited top down, so the first match already fixed min.y and the current y
            // is the largest so far; x restarts on each row and needs both comparisons.
            box->max.y = y;
        }
    }
    return box;
}

}  // namespace support
