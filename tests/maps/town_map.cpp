/*
 * Lays out one small isometric town as literal text, once as XML and once as JSON, along with the
 * tilesets and pictures it draws on. Each map holds only relative paths to its outside files, so
 * those have to be in the same MapDir before a map can be loaded in full. The XML map leads to the
 * XML tileset and the JSON map to the JSON one, and both tilesets end at the same picture. Sizes,
 * ids and tile numbers are tied together across these texts, so a value changed in one format has
 * to change in the other, and sometimes in the pictures too.
 */
#include "tests/maps/town_map.hpp"

namespace maps_test {
using namespace support;

// The map writers don't call this, so a test that loads a map calls it as well; either order
// works, as long as both come before the load.
void write_town_assets(const MapDir& dir) {
    // The picture comes to 1 + 16 + 2 + 16 + 1 = 36 pixels wide and 1 + 8 + 2 + 8 + 1 = 20 high,
    // the size stated by both tilesets and by the TMX image layer. Change the grid here and those
    // numbers no longer fit.
    dir.write_atlas("art/tiles.png", 2, 2, 16, 8, 1, 2);
    // The larger picture of the collection; its 24 by 20 is also the tile size that the props
    // tileset declares in both maps.
    dir.write_atlas("art/a.png", 1, 1, 24, 20);
    // Smaller than the collection's declared 24 by 20, so it tells a tile's own size from its
    // tileset's. Object 3 in the maps shows this picture at exactly 10 by 12.
    dir.write_atlas("art/b.png", 1, 1, 10, 12);
    // The literal opens right before the XML declaration because a declaration must be the very
    // first thing in a document; a line break there would make the file malformed. Tile ids are
    // local and start at 0: tile 1 is animated, showing itself for 100 ms and then tile 2 for 200
    // ms, a cycle of 300 ms. With the map's firstgid of 1, those are the map's numbers 2 and 3.
    dir.write("sets/ground.tsx", R"(<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="ground" tilewidth="16" tileheight="8" spacing="2" margin="1" tilecount="4" columns="2">
 <tileoffset x="2" y="-3"/>
 <properties>
  <property name="kind" value="grass"/>
 </properties>
 <image source="../art/tiles.png" trans="ff00ff" width="36" height="20"/>
 <tile id="1" type="water">
  <properties>
   <property name="deep" type="bool" value="true"/>
  </properties>
  <animation>
   <frame tileid="1" duration="100"/>
   <frame tileid="2" duration="200"/>
  </animation>
 </tile>
</tileset>
)");
    // Holds the same values as the XML tileset in JSON's own shapes: the animation is a plain
    // array, the bool is a real true, the image's attributes sit on the tileset itself, and the
    // transparent colour has a leading # that the XML form lacks.
    dir.write("sets/ground.tsj", R"({ "columns":2,
 "image":"../art/tiles.png",
 "imageheight":20,
 "imagewidth":36,
 "margin":1,
 "name":"ground",
 "properties":[{"name":"kind", "type":"string", "value":"grass"}],
 "spacing":2,
 "tilecount":4,
 "tiledversion":"1.8.2",
 "tileheight":8,
 "tileoffset":{"x":2, "y":-3},
 "tiles":[
        {
         "animation":[{"duration":100, "tileid":1}, {"duration":200, "tileid":2}],
         "id":1,
         "properties":[{"name":"deep", "type":"bool", "value":true}],
         "type":"water"
        }],
 "tilewidth":16,
 "transparentcolor":"#ff00ff",
 "type":"tileset",
 "version":"1.8"
}
)");
}

// Numbers in the layer are global: ground covers 1 to 4, so props starts at 5, and its tile 3 is 5
// + 3 = 8 (ids in a collection may have gaps). The top bits are flip flags: 2147483649 is
// 0x80000001, tile 1 flipped horizontally, and 3221225480 is 0xC0000008, tile 8 flipped both ways.
// Both exceed a signed 32-bit integer. A 0 is an empty cell. The door property's value 1 is the id
// of the object named door. Raw text ends at the first closing parenthesis followed by a quote, so
// no edit may bring that pair in.
std::filesystem::path write_town_tmx(const MapDir& dir) {
    return dir.write("town.tmx", R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="isometric" renderorder="left-up" width="3" height="2" tilewidth="16" tileheight="8" infinite="0" backgroundcolor="#80102030" parallaxoriginx="5" parallaxoriginy="-6" nextlayerid="5" nextobjectid="9">
 <properties>
  <property name="count" type="int" value="-3"/>
  <property name="door" type="object" value="1"/>
  <property name="notes" type="file" value="docs/notes.txt"/>
  <property name="open" type="bool" value="true"/>
  <property name="poem">line one
line two</property>
  <property name="ratio" type="float" value="2.5"/>
  <property name="shade" type="color" value="#ff102030"/>
  <property name="shop" type="class" propertytype="Shop">
   <properties>
    <property name="owner" value="Ada"/>
    <property name="stock" type="int" value="12"/>
   </properties>
  </property>
  <property name="title" value="Town"/>
 </properties>
 <tileset firstgid="1" source="sets/ground.tsx"/>
 <tileset firstgid="5" name="props" tilewidth="24" tileheight="20" tilecount="2" columns="0" objectalignment="bottom">
  <grid orientation="orthogonal" width="1" height="1"/>
  <tile id="0">
   <image width="24" height="20" source="art/a.png"/>
  </tile>
  <tile id="3" type="tree" probability="0.5">
   <image width="10" height="12" source="art/b.png"/>
   <objectgroup draworder="index" id="2">
    <object id="1" x="1" y="2" width="3" height="4"/>
   </objectgroup>
  </tile>
 </tileset>
 <layer id="1" name="ground" width="3" height="2" opacity="0.5" tintcolor="#ff0000" offsetx="3" offsety="4.5" parallaxx="0.5" parallaxy="2">
  <properties>
   <property name="walkable" type="bool" value="false"/>
  </properties>
  <data encoding="csv">
1,2,3,
4,2147483649,0
</data>
 </layer>
 <group id="2" name="town" visible="0" offsetx="-1" tintcolor="#80ffffff">
  <imagelayer id="3" name="sky" offsetx="1">
   <image source="art/tiles.png" trans="ff00ff" width="36" height="20"/>
  </imagelayer>
  <objectgroup id="4" name="things" color="#00ff00" draworder="index">
   <object id="1" name="door" type="portal" x="32" y="16" width="10" height="20" rotation="45">
    <properties>
     <property name="to" value="inn"/>
    </properties>
   </object>
   <object id="2" x="5" y="5">
    <point/>
   </object>
   <object id="3" gid="3221225480" x="50" y="60" width="10" height="12"/>
   <object id="5" x="1" y="2">
    <polygon points="0,0 10,0 10,10.5"/>
   </object>
   <object id="6" x="1" y="2" visible="0">
    <polyline points="0,0 -4,3"/>
   </object>
   <object id="7" x="1" y="2" width="5" height="6">
    <ellipse/>
   </object>
   <object id="8" x="1" y="2" width="50" height="16">
    <text fontfamily="Serif" pixelsize="12" wrap="1" color="#ff0000" bold="1" halign="center" valign="bottom">Hello</text>
   </object>
  </objectgroup>
 </group>
</map>
)");
}

// Must stay equal in meaning to the TMX text, though the shapes differ. The six cells are one flat
// array, row by row, where TMX has CSV text; polygon points are objects instead of pairs in a
// string. The shop's members carry no types here, so stock is an int only because 12 is a JSON
// number. Values that TMX leaves to defaults, such as visible and opacity, are mostly written out.
// In the poem the raw literal keeps backslash and n as two characters, and it is the JSON parser
// that turns them into the line break TMX holds directly.
std::filesystem::path write_town_tmj(const MapDir& dir) {
    return dir.write("town.tmj", R"({ "backgroundcolor":"#80102030",
 "compressionlevel":-1,
 "height":2,
 "infinite":false,
 "layers":[
        {
         "data":[1, 2, 3, 4, 2147483649, 0],
         "height":2,
         "id":1,
         "name":"ground",
         "offsetx":3,
         "offsety":4.5,
         "opacity":0.5,
         "parallaxx":0.5,
         "parallaxy":2,
         "properties":[{"name":"walkable", "type":"bool", "value":false}],
         "tintcolor":"#ff0000",
         "type":"tilelayer",
         "visible":true,
         "width":3,
         "x":0,
         "y":0
        },
        {
         "id":2,
         "layers":[
                {
                 "id":3,
                 "image":"art/tiles.png",
                 "name":"sky",
                 "offsetx":1,
                 "offsety":0,
                 "opacity":1,
                 "transparentcolor":"#ff00ff",
                 "type":"imagelayer",
                 "visible":true,
                 "x":0,
                 "y":0
                },
                {
                 "color":"#00ff00",
                 "draworder":"index",
                 "id":4,
                 "name":"things",
                 "objects":[
                        {"height":20, "id":1, "name":"door", "rotation":45, "type":"portal", "visible":true,
                         "width":10, "x":32, "y":16,
                         "properties":[{"name":"to", "type":"string", "value":"inn"}]},
                        {"height":0, "id":2, "name":"", "point":true, "rotation":0, "type":"", "visible":true,
                         "width":0, "x":5, "y":5},
                        {"gid":3221225480, "height":12, "id":3, "name":"", "rotation":0, "type":"", "visible":true,
                         "width":10, "x":50, "y":60},
                        {"height":0, "id":5, "name":"", "polygon":[{"x":0, "y":0}, {"x":10, "y":0}, {"x":10, "y":10.5}],
                         "rotation":0, "type":"", "visible":true, "width":0, "x":1, "y":2},
                        {"height":0, "id":6, "name":"", "polyline":[{"x":0, "y":0}, {"x":-4, "y":3}],
                         "rotation":0, "type":"", "visible":false, "width":0, "x":1, "y":2},
                        {"ellipse":true, "height":6, "id":7, "name":"", "rotation":0, "type":"", "visible":true,
                         "width":5, "x":1, "y":2},
                        {"height":16, "id":8, "name":"", "rotation":0,
                         "text":{"bold":true, "color":"#ff0000", "fontfamily":"Serif", "halign":"center",
                                 "pixelsize":12, "text":"Hello", "valign":"bottom", "wrap":true},
                         "type":"", "visible":true, "width":50, "x":1, "y":2}],
                 "opacity":1,
                 "type":"objectgroup",
                 "visible":true,
                 "x":0,
                 "y":0
                }],
         "name":"town",
         "offsetx":-1,
         "offsety":0,
         "opacity":1,
         "tintcolor":"#80ffffff",
         "type":"group",
         "visible":false,
         "x":0,
         "y":0
        }],
 "nextlayerid":5,
 "nextobjectid":9,
 "orientation":"isometric",
 "parallaxoriginx":5,
 "parallaxoriginy":-6,
 "properties":[
        {"name":"count", "type":"int", "value":-3},
        {"name":"door", "type":"object", "value":1},
        {"name":"notes", "type":"file", "value":"docs/notes.txt"},
        {"name":"open", "type":"bool", "value":true},
        {"name":"poem", "type":"string", "value":"line one\nline two"},
        {"name":"ratio", "type":"float", "value":2.5},
        {"name":"shade", "type":"color", "value":"#ff102030"},
        {"name":"shop", "propertytype":"Shop", "type":"class", "value":{"owner":"Ada", "stock":12}},
        {"name":"title", "type":"string", "value":"Town"}],
 "renderorder":"left-up",
 "tiledversion":"1.8.2",
 "tileheight":8,
 "tilesets":[
        {"firstgid":1, "source":"sets/ground.tsj"},
        {"columns":0,
         "firstgid":5,
         "grid":{"height":1, "orientation":"orthogonal", "width":1},
         "margin":0,
         "name":"props",
         "objectalignment":"bottom",
         "spacing":0,
         "tilecount":2,
         "tileheight":20,
         "tiles":[
                {"id":0, "image":"art/a.png", "imageheight":20, "imagewidth":24},
                {"id":3, "image":"art/b.png", "imageheight":12, "imagewidth":10,
                 "objectgroup":{"draworder":"index", "id":2, "name":"", "opacity":1, "type":"objectgroup",
                                "visible":true, "x":0, "y":0,
                                "objects":[{"height":4, "id":1, "name":"", "rotation":0, "type":"", "visible":true,
                                            "width":3, "x":1, "y":2}]},
                 "probability":0.5,
                 "type":"tree"}],
         "tilewidth":24}],
 "tilewidth":16,
 "type":"map",
 "version":"1.8",
 "width":3
}
)");
}

}  // namespace maps_test
