/** @file The flips of a picture as a map's cells give them, and what a quarter turn makes of
 * them: a tile object turned by quarters is drawn as a cell flipped otherwise. */
#pragma once

#include <array>

namespace engine::internal {

/// A cell's flips: the diagonal first, then the horizontal and the vertical.
struct Flips {
    bool h = false;  ///< left to right
    bool v = false;  ///< top to bottom
    bool d = false;  ///< x and y swapped, before the other two
};

/// A 2 × 2 integer matrix, row by row, acting on a picture's (x right, y down).
using Matrix = std::array<int, 4>;

/// What the flips do to a picture, as a matrix.
inline Matrix matrix_of(Flips f) {
    Matrix m{1, 0, 0, 1};
    const auto times = [](const Matrix& a, const Matrix& b) {
        return Matrix{a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
                      a[2] * b[1] + a[3] * b[3]};
    };
    if (f.d) m = times(Matrix{0, 1, 1, 0}, m);
    if (f.h) m = times(Matrix{-1, 0, 0, 1}, m);
    if (f.v) m = times(Matrix{1, 0, 0, -1}, m);
    return m;
}

/// The flips that draw a picture flipped by `f` and then turned `quarters` quarter turns
/// clockwise: the product of the two, found among the eight sets of flips, which are the eight
/// turns and mirrors of the square.
inline Flips turned(Flips f, int quarters) {
    Matrix m = matrix_of(f);
    for (int q = 0; q < quarters; ++q) m = Matrix{-m[2], -m[3], m[0], m[1]};  // (x, y) -> (-y, x)
    for (int k = 0; k < 8; ++k) {
        const Flips candidate{bool(k & 1), bool(k & 2), bool(k & 4)};
        if (matrix_of(candidate) == m) return candidate;
    }
    return f;
}

}  // namespace engine::internal
