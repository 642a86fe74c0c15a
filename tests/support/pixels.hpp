/** @file Window pixels read back as RGB, and the searches the tests make in them. */
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace support {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;

    friend constexpr bool operator==(Rgb, Rgb) = default;
};

std::ostream& operator<<(std::ostream& out, Rgb colour);

/// A whole-pixel point on the window, x to the right and y downward.
struct Point {
    int x = 0;
    int y = 0;

    friend constexpr bool operator==(Point, Point) = default;
};

std::ostream& operator<<(std::ostream& out, Point point);

/// The smallest rectangle holding every pixel of a colour; both corners inclusive.
struct Box {
    Point min;
    Point max;

    int width() const { return max.x - min.x + 1; }
    int height() const { return max.y - min.y + 1; }
    /// Twice the centre, so that an odd-sized shape keeps an exact centre in whole numbers.
    Point doubled_centre() const { return {min.x + max.x, min.y + max.y}; }

    friend constexpr bool operator==(const Box&, const Box&) = default;
};

std::ostream& operator<<(std::ostream& out, const Box& box);

class Image {
public:
    Image() = default;
    Image(int width, int height) : _width(width), _height(height), _pixels(std::size_t(width) * height) {}

    int width() const { return _width; }
    int height() const { return _height; }
    Rgb at(int x, int y) const { return _pixels[std::size_t(y) * _width + x]; }
    void set(int x, int y, Rgb colour) { _pixels[std::size_t(y) * _width + x] = colour; }

    /// Where the colour appears, or nothing when no pixel has it.
    std::optional<Box> find(Rgb colour) const;

    friend bool operator==(const Image&, const Image&) = default;

private:
    int _width = 0;
    int _height = 0;
    std::vector<Rgb> _pixels;
};

}  // namespace support
