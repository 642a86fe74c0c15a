# What `cmake --install` puts in the prefix. Two components: "engine" for building other games
# on the engine (library, headers, package config, API reference), "game" for playing the farm
# (executable, menu entry and its launcher, icon, AppStream metadata, manual page). Each has the
# licence and the changelog in its own documentation folder, named after its Debian package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TARVELUNE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tarvelune)
# Debian's place for a game's executable (the FHS's /usr/games).
set(TARVELUNE_INSTALL_GAMESDIR games CACHE STRING
    "Where the game's executable is installed, relative to the prefix")
set(TARVELUNE_GEN_DIR ${PROJECT_BINARY_DIR}/packaging)

# The version being released is named by the changelog's latest entry, the AppStream metadata's
# latest release and the manual page's title line: all three must follow a new version.
foreach(file_and_line
    "packaging/changelog|^tarvelune \\(([^)]+)\\) "
    "desktop/org.tarvelune.Tarvelune.metainfo.xml|<release version=\"([^\"]+)\""
    "docs/tarvelune.6|^\\.TH .* \"Tarvelune ([^\"]+)\""
    "docs/tarvelune-map.1|^\\.TH .* \"Tarvelune ([^\"]+)\"")
  string(REPLACE "|" ";" file_and_line "${file_and_line}")
  list(GET file_and_line 0 _file)
  list(GET file_and_line 1 _regex)
  file(STRINGS ${PROJECT_SOURCE_DIR}/${_file} _line REGEX "${_regex}" LIMIT_COUNT 1)
  if(NOT _line MATCHES "${_regex}" OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${_file} does not name version ${PROJECT_VERSION} first: \"${_line}\"")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${_file})
endforeach()

# Debian wants the manual page and the changelog compressed, without a name or a time stamp in
# the gzip header so the packages are the same from one build to the next.
find_program(TARVELUNE_GZIP gzip REQUIRED)
function(tarvelune_gzip source output)
  get_filename_component(name ${output} NAME_WLE)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${TARVELUNE_GEN_DIR}/${name}
    COMMAND ${TARVELUNE_GZIP} -n -9 -f ${TARVELUNE_GEN_DIR}/${name}
    DEPENDS ${source} VERBATIM)
endfunction()
# Files that name installed paths absolutely are written from their template at install time,
# when the prefix is known (see install_with_prefix.cmake), then installed like any other:
#   tarvelune_install_with_prefix(<component> <template> <destination> [RENAME <name>] [PROGRAM]
#                                 [ONLY_IF_EXISTS <file of the build tree>])
set(_launcher_dir ${CMAKE_INSTALL_LIBEXECDIR}/tarvelune)
set(_engine_doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvelune-dev)
function(tarvelune_install_with_prefix component template destination)
  cmake_parse_arguments(PARSE_ARGV 3 arg PROGRAM "RENAME;ONLY_IF_EXISTS" "")
  get_filename_component(name ${template} NAME_WLE)
  set(output ${TARVELUNE_GEN_DIR}/with-prefix/${name})
  set(type FILE)
  if(arg_PROGRAM)
    set(type PROGRAM)
  endif()
  set(rename "")
  if(arg_RENAME)
    set(rename "RENAME \"${arg_RENAME}\"")
  endif()
  if(NOT IS_ABSOLUTE ${destination})
    set(destination "\${CMAKE_INSTALL_PREFIX}/${destination}")
  endif()
  set(code "
    set(TARVELUNE_TEMPLATE \"${template}\")
    set(TARVELUNE_OUTPUT \"${output}\")
    set(TARVELUNE_GAMES_DIR \"${TARVELUNE_INSTALL_GAMESDIR}\")
    set(TARVELUNE_LAUNCHER_DIR \"${_launcher_dir}\")
    set(TARVELUNE_API_REFERENCE_DIR \"${_engine_doc}/html\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/install_with_prefix.cmake\")
    file(INSTALL DESTINATION \"${destination}\" TYPE ${type} ${rename} FILES \"${output}\")")
  if(arg_ONLY_IF_EXISTS)
    set(code "if(EXISTS \"${arg_ONLY_IF_EXISTS}\")${code}\nendif()")
  endif()
  install(CODE "${code}" COMPONENT ${component})
endfunction()

# A stripped install (cpack, `cmake --install --strip`) strips as Debian's dh_strip does: CMake's
# own strip step takes no options and leaves the compiler's .comment notes in the game, and does
# not touch the static library at all.
function(tarvelune_install_strip component destination file)
  if(NOT IS_ABSOLUTE ${destination})
    set(destination "\${CMAKE_INSTALL_PREFIX}/${destination}")
  endif()
  list(JOIN ARGN " " options)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" ${options} --remove-section=.comment
                              --remove-section=.note \"\$ENV{DESTDIR}${destination}/${file}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT ${component})
endfunction()

tarvelune_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${TARVELUNE_GEN_DIR}/changelog.gz)
set(_package_files ${TARVELUNE_GEN_DIR}/changelog.gz)

# tarvelune-dev also ships the API reference, whose scripts Doxygen writes under its own licence.
file(READ ${PROJECT_SOURCE_DIR}/packaging/copyright _copyright)
file(READ ${PROJECT_SOURCE_DIR}/packaging/copyright-api-reference _copyright_api)
file(WRITE ${TARVELUNE_GEN_DIR}/copyright-dev.new "${_copyright}${_copyright_api}")
file(COPY_FILE ${TARVELUNE_GEN_DIR}/copyright-dev.new ${TARVELUNE_GEN_DIR}/copyright-dev ONLY_IF_DIFFERENT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_SOURCE_DIR}/packaging/copyright-api-reference)

# Every part, the umbrella target and, of each part, the public headers it lists; nothing of a
# part's internal/ folder is installed.
get_property(parts GLOBAL PROPERTY TARVELUNE_PARTS)
install(TARGETS ${parts} tarvelune_engine EXPORT TarveluneTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT engine)
foreach(part IN LISTS parts)
  get_target_property(headers ${part} TARVELUNE_PUBLIC_HEADERS)
  get_target_property(folder ${part} TARVELUNE_FOLDER)
  install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tarvelune/${folder} COMPONENT engine)
  get_target_property(type ${part} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    tarvelune_install_strip(engine ${CMAKE_INSTALL_LIBDIR} $<TARGET_FILE_NAME:${part}>
      --strip-debug --enable-deterministic-archives)
  endif()
endforeach()
install(EXPORT TarveluneTargets NAMESPACE Tarvelune:: DESTINATION ${TARVELUNE_CMAKE_DIR}
        COMPONENT engine)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/TarveluneConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TarveluneConfig.cmake INSTALL_DESTINATION ${TARVELUNE_CMAKE_DIR})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TarveluneConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TarveluneConfig.cmake ${PROJECT_BINARY_DIR}/TarveluneConfigVersion.cmake
        DESTINATION ${TARVELUNE_CMAKE_DIR} COMPONENT engine)

install(FILES ${TARVELUNE_GEN_DIR}/changelog.gz DESTINATION ${_engine_doc} COMPONENT engine)
install(FILES ${TARVELUNE_GEN_DIR}/copyright-dev DESTINATION ${_engine_doc} RENAME copyright
        COMPONENT engine)
# The map tool, with its manual page.
if(TARGET tarvelune-map AND TARVELUNE_MAP_TOOL)
  install(TARGETS tarvelune-map RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT engine)
  tarvelune_install_strip(engine ${CMAKE_INSTALL_BINDIR} $<TARGET_FILE_NAME:tarvelune-map>)
  tarvelune_gzip(${PROJECT_SOURCE_DIR}/docs/tarvelune-map.1 ${TARVELUNE_GEN_DIR}/tarvelune-map.1.gz)
  list(APPEND _package_files ${TARVELUNE_GEN_DIR}/tarvelune-map.1.gz)
  install(FILES ${TARVELUNE_GEN_DIR}/tarvelune-map.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT engine)
endif()
# The API reference, when the docs target has been built (cpack refuses to make tarvelune-dev
# without it, see package.cmake).
if(TARVELUNE_DOCS)
  install(DIRECTORY ${PROJECT_BINARY_DIR}/docs/html DESTINATION ${_engine_doc} COMPONENT engine
          OPTIONAL)
  # Registered with doc-base, so documentation browsers list it.
  tarvelune_install_with_prefix(engine ${PROJECT_SOURCE_DIR}/packaging/tarvelune-dev.doc-base.in
    ${CMAKE_INSTALL_DATAROOTDIR}/doc-base RENAME tarvelune-dev
    ONLY_IF_EXISTS ${PROJECT_BINARY_DIR}/docs/html/index.html)
endif()

if(TARGET tarvelune)
  set(_game_doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvelune)
  install(TARGETS tarvelune RUNTIME DESTINATION ${TARVELUNE_INSTALL_GAMESDIR} COMPONENT game)
  tarvelune_install_strip(game ${TARVELUNE_INSTALL_GAMESDIR} $<TARGET_FILE_NAME:tarvelune>)

  # Started from the menu, the game runs in its own folder of the user's data directory, through
  # a small launcher kept out of PATH.
  tarvelune_install_with_prefix(game ${PROJECT_SOURCE_DIR}/desktop/tarvelune-menu.in
    ${_launcher_dir} PROGRAM)
  tarvelune_install_with_prefix(game
    ${PROJECT_SOURCE_DIR}/desktop/org.tarvelune.Tarvelune.desktop.in
    ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/desktop/tarvelune.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT game)
  install(FILES ${PROJECT_SOURCE_DIR}/desktop/org.tarvelune.Tarvelune.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)

  tarvelune_gzip(${PROJECT_SOURCE_DIR}/docs/tarvelune.6 ${TARVELUNE_GEN_DIR}/tarvelune.6.gz)
  list(APPEND _package_files ${TARVELUNE_GEN_DIR}/tarvelune.6.gz)
  install(FILES ${TARVELUNE_GEN_DIR}/tarvelune.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6
          COMPONENT game)
  install(FILES ${TARVELUNE_GEN_DIR}/changelog.gz DESTINATION ${_game_doc} COMPONENT game)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${_game_doc} COMPONENT game)
endif()

add_custom_target(tarvelune_package_files ALL DEPENDS ${_package_files})
