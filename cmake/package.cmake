# `cpack` from the build directory makes Debian packages: "tarvelune", the game to play, and
# "tarvelune-dev", the engine to build other games on. Their library dependencies are read from
# the binaries by dpkg-shlibdeps, so they follow whatever the build linked. Both pass lintian
# with no error or warning; scripts/check-install.sh holds them to that.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvelune)
set(CPACK_PACKAGE_VENDOR "Tarvelune developers")
set(CPACK_PACKAGE_CONTACT "Tarvelune developers <developers@tarvelune.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://tarvelune.org/")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The zlib licence. A Debian package says so in /usr/share/doc/<package>/copyright (see
# install.cmake), as its control file has no licence field.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game engine)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# Each description is its package's summary line, then the long description in lines of at most
# 72 columns (CPack indents them by one space and does not wrap them); "." separates paragraphs.
# No package-wide summary is set, as CPack would put it in front of both.
set(CPACK_DEBIAN_GAME_PACKAGE_NAME tarvelune)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
string(JOIN "\n" CPACK_COMPONENT_GAME_DESCRIPTION
  "small isometric farm game"
  "A farm of 12 by 12 tiles in a window, seen from above at an angle. You"
  "are the red dot: walk on the grid, plant sunflowers, turn the view a"
  "quarter at a time and scroll around it. The colour of the ground"
  "follows the farm's eco score."
  "."
  "The farm is saved at every planting and when the game quits, each time"
  "whole, so a crash never leaves half of it. Started from a terminal, the"
  "game keeps its farm in data/historique.json under the current folder;"
  "started from the desktop's menu, in a folder of its own in the user's"
  "data directory.")

set(CPACK_DEBIAN_ENGINE_PACKAGE_NAME tarvelune-dev)
set(CPACK_DEBIAN_ENGINE_PACKAGE_SECTION libdevel)
# A static library: what it links is needed when a game is linked, as headers and .so links.
# The map tool's own libraries are read from it; its viewer writes with DejaVu Sans.
set(CPACK_DEBIAN_ENGINE_PACKAGE_DEPENDS
  "libsdl2-dev (>= 2.0.12), libsdl2-ttf-dev (>= 2.20), libsdl2-image-dev (>= 2.6), libsdl2-mixer-dev (>= 2.6), libasound2-dev, libpng-dev, libfontconfig-dev, libx11-dev, libpugixml-dev, zlib1g-dev, libzstd-dev, fonts-dejavu-core")
string(JOIN "\n" CPACK_COMPONENT_ENGINE_DESCRIPTION
  "isometric game engine of Tarvelune (development files)"
  "The engine the Tarvelune farm game is built on, for writing other small"
  "2-D isometric games in C++20 with SDL2: one start-up call, a stack of"
  "screens, keyboard and mouse input, text and PNG images, sound and"
  "music, an isometric projection with four orientations, picking and a"
  "scroll camera, a depth-sorted renderer that leaves the drawing to"
  "registered hooks, grid entities and scores, plants with a harvest, and"
  "a JSON save manager that never leaves half a file."
  "."
  "This package holds the static library, its headers, the CMake package"
  "(find_package(Tarvelune), target Tarvelune::engine), the API reference"
  "in HTML, and tarvelune-map, which draws a map made in the Tiled map"
  "editor as the engine draws it: to a PNG file, or in a window to scroll,"
  "zoom and turn.")

# tarvelune-dev without its API reference would be a different package under the same name:
# cpack stops unless the docs target was built first.
set(CPACK_TARVELUNE_API_REFERENCE share/doc/tarvelune-dev/html/index.html)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_check.cmake)

include(CPack)
