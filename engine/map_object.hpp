/** @file The objects of a map's object layers: shapes, points, text and tiles placed freely on the map. */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tarvelune/engine/map_properties.hpp"
#include "tarvelune/engine/tile_layer.hpp"
#include "tarvelune/graphics/image.hpp"

namespace engine {

/// A point of the map's plane, in the pixels a map editor places objects in: on an isometric
/// map, x runs along the grid's x axis and y along its y axis, a cell being tile_height pixels on
/// each (so the cell under (x, y) is (x / tile_height, y / tile_height)); the projection to the
/// screen is the renderer's.
struct MapPoint {
    double x = 0.0;  ///< along the grid's x axis
    double y = 0.0;  ///< along the grid's y axis

    /// Same point.
    friend constexpr bool operator==(MapPoint, MapPoint) = default;
};

/// What an object is.
enum class ObjectShape {
    rectangle,  ///< width × height from its position
    ellipse,    ///< the ellipse in that rectangle
    point,      ///< its position alone
    polygon,    ///< closed, through its points
    polyline,   ///< open, through its points
    tile,       ///< a tile, drawn width × height with its bottom-left corner at the position
    text,       ///< text in its rectangle
};

/// Where a text is put across its object's rectangle.
enum class HorizontalAlignment { left, center, right, justify };

/// Where a text is put down its object's rectangle.
enum class VerticalAlignment { top, center, bottom };

/// The text of a text object, and how it is set.
struct ObjectText {
    std::string text;                          ///< UTF-8
    std::string font_family = "sans-serif";    ///< the font's family
    int pixel_size = 16;                       ///< the font's size in pixels
    bool wrap = false;                         ///< whether lines wrap at the rectangle's width
    gfx::Rgba color{0, 0, 0, 255};             ///< of the letters
    bool bold = false;                         ///< in bold
    bool italic = false;                       ///< in italics
    bool underline = false;                    ///< underlined
    bool strikeout = false;                    ///< struck out
    bool kerning = true;                       ///< with the font's kerning
    HorizontalAlignment horizontal = HorizontalAlignment::left;  ///< across the rectangle
    VerticalAlignment vertical = VerticalAlignment::top;         ///< down the rectangle

    /// Same text, set the same way.
    friend bool operator==(const ObjectText&, const ObjectText&) = default;
};

/// One object of an object layer (or of a tile's collision shapes).
struct MapObject {
    int id = 0;                         ///< unique in its map; 0 for a tile's collision shape in some files
    std::string name;                   ///< free text
    std::string type;                   ///< its class, free text
    ObjectShape shape = ObjectShape::rectangle;  ///< what it is
    MapPoint position;                  ///< on the map's plane (see MapPoint)
    double width = 0.0;                 ///< along the plane's x axis; for a tile, the tile's drawn width
    double height = 0.0;                ///< along the plane's y axis; for a tile, the tile's drawn height
    double rotation = 0.0;              ///< in degrees, clockwise, about its position
    bool visible = true;                ///< drawn or not
    Cell tile;                          ///< the tile of a tile object, with its flips; empty otherwise
    std::vector<MapPoint> points;       ///< a polygon's or polyline's points, from its position
    ObjectText text;                    ///< a text object's text; default for other shapes
    Properties properties;              ///< its own

    /// Same object in every field.
    friend bool operator==(const MapObject&, const MapObject&) = default;
};

}  // namespace engine
