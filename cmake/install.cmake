# What `cmake --install` puts in the prefix. Two components: "engine" for building other games
# on the engine (library, headers, package config), "game" for playing the farm (executable,
# desktop entry, icon).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TARVELUNE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tarvelune)

set_target_properties(tarvelune_engine PROPERTIES EXPORT_NAME engine)
target_include_directories(tarvelune_engine PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS tarvelune_engine EXPORT TarveluneTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT engine)
foreach(part graphics states engine core launch)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${part}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tarvelune/${part}
          COMPONENT engine FILES_MATCHING PATTERN "*.hpp")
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
