# What `cmake --install` puts in the prefix. Two components: "engine" for building other games
# on the engine (library, headers, package config), "game" for playing the farm (executable,
# desktop entry, icon).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TARVELUNE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tarvelune)

# Every part, the umbrella target and, of each part, the public headers it lists; nothing of a
# part's internal/ folder is installed.
get_property(parts GLOBAL PROPERTY TARVELUNE_PARTS)
install(TARGETS ${parts} tarvelune_engine EXPORT TarveluneTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT engine)
foreach(part IN LISTS parts)
  get_target_property(headers ${part} TARVELUNE_PUBLIC_HEADERS)
  get_target_property(folder ${part} TARVELUNE_FOLDER)
  install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tarvelune/${folder} COMPONENT engine)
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

if(NOT TARGET tarvelune)
  return()
endif()
install(TARGETS tarvelune RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/tarvelune.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/tarvelune.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT game)
