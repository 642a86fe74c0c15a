# `cpack` from the build directory makes Debian packages: "tarvelune", the game to play, and
# "tarvelune-dev", the engine to build other games on. Their library dependencies are read from
# the binaries by dpkg-shlibdeps, so they follow whatever the build linked.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvelune)
set(CPACK_PACKAGE_VENDOR "Tarvelune")
set(CPACK_PACKAGE_CONTACT "Tarvelune developers <tarvelune@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game engine)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Each description's first line is its package's summary; CPack wraps the rest. No package-wide
# summary is set, as CPack would put it in front of both.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME tarvelune)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_COMPONENT_GAME_DESCRIPTION
  "Small isometric farm game\nA 12 x 12 farm in a window: walk, plant sunflowers, turn and scroll the view. The farm is kept in data/historique.json under the directory the game is started from.")

set(CPACK_DEBIAN_ENGINE_PACKAGE_NAME tarvelune-dev)
set(CPACK_DEBIAN_ENGINE_PACKAGE_SECTION libdevel)
# A static library: what it links is needed when a game is linked, as headers and .so links.
set(CPACK_DEBIAN_ENGINE_PACKAGE_DEPENDS "libsdl2-dev (>= 2.0.12), libsdl2-ttf-dev (>= 2.20), libsdl2-image-dev (>= 2.6), libpng-dev, libfontconfig-dev, libx11-dev")
set(CPACK_COMPONENT_ENGINE_DESCRIPTION
  "Tarvelune isometric game engine (development files)\nStatic library, headers and CMake package (find_package(Tarvelune)) of the engine the farm game is built on: screen stack, isometric projection, depth-sorted renderer with draw hooks, grid entities, scores and a JSON save manager.")

include(CPack)
