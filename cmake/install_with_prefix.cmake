# Run at install time (by `cmake --install` and by cpack), when the prefix is known, to write the
# files that name installed paths absolutely: the desktop entry and the menu's launcher name the
# game, the documentation registration names the API reference. cpack installs under /usr, and
# `cmake --install --prefix` anywhere. The file is written into the build tree, from where
# install.cmake's rule installs it.
# In: TARVELUNE_TEMPLATE and TARVELUNE_OUTPUT; TARVELUNE_GAMES_DIR, TARVELUNE_LAUNCHER_DIR and
# TARVELUNE_API_REFERENCE_DIR, relative to the prefix or absolute.
# Included by cmake_install.cmake, so the work is done in a function: no variable may leak into
# the install script's own scope.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

function(tarvelune_configure_with_prefix)
  if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_PREFIX}")
    message(FATAL_ERROR "The menu entry and the documentation registration need an absolute "
                        "install prefix, not \"${CMAKE_INSTALL_PREFIX}\"")
  endif()
  foreach(dir GAMES_DIR LAUNCHER_DIR API_REFERENCE_DIR)
    cmake_path(ABSOLUTE_PATH TARVELUNE_${dir} BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE
               OUTPUT_VARIABLE ${dir})
  endforeach()
  set(game "${GAMES_DIR}/tarvelune")
  set(launcher "${LAUNCHER_DIR}/tarvelune-menu")
  set(TARVELUNE_API_REFERENCE "${API_REFERENCE_DIR}")

  # In the launcher: one single-quoted shell word.
  string(REPLACE "'" "'\\''" TARVELUNE_GAME_SH "${game}")
  set(TARVELUNE_GAME_SH "'${TARVELUNE_GAME_SH}'")

  # In the desktop entry: Exec is a command line, quoted only where the path needs it, then
  # escaped as the entry's strings are; TryExec is a plain string.
  set(exec "${launcher}")
  if(NOT exec MATCHES "^[A-Za-z0-9/._+-]+$")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
    set(exec "\"${exec}\"")
  endif()
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "%" "%%" TARVELUNE_MENU_EXEC "${exec}")
  string(REPLACE "\\" "\\\\" TARVELUNE_GAME_EXEC "${game}")

  configure_file("${TARVELUNE_TEMPLATE}" "${TARVELUNE_OUTPUT}" @ONLY)
endfunction()

tarvelune_configure_with_prefix()
cmake_policy(POP)
