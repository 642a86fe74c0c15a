# The system the engine is built for: a Linux desktop (an X11 or Wayland display, signals,
# mapped files, fontconfig), or a web page (emscripten). A part with pieces of its own for the
# system keeps them behind one internal header, with the desktop's version beside it and the
# web's in its web/ folder; TARVELUNE_PLATFORM says which are built.
if(EMSCRIPTEN)
  set(TARVELUNE_PLATFORM web)
else()
  set(TARVELUNE_PLATFORM desktop)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/web.cmake)

if(TARVELUNE_PLATFORM STREQUAL "web")
  # The engine reports failures by exceptions (a save that cannot be loaded, an image that
  # cannot be had): emscripten leaves them out unless asked.
  add_compile_options(-fexceptions)
  add_link_options(-fexceptions)
  # scripts/web-deps.sh builds SDL's companions as static libraries only, whose targets carry
  # "-static"; the engine links them by the names the desktop's shared ones have.
  find_package(SDL2_ttf CONFIG REQUIRED)
  find_package(SDL2_image CONFIG REQUIRED)
  find_package(SDL2_mixer CONFIG REQUIRED)
  foreach(library SDL2_ttf SDL2_image SDL2_mixer)
    if(NOT TARGET ${library}::${library})
      add_library(${library}::${library} INTERFACE IMPORTED)
      target_link_libraries(${library}::${library} INTERFACE ${library}::${library}-static)
    endif()
  endforeach()
  # libzstd likewise, under the name of the desktop's shared one.
  find_package(zstd CONFIG REQUIRED)
  if(NOT TARGET zstd::libzstd_shared)
    add_library(zstd::libzstd_shared INTERFACE IMPORTED)
    target_link_libraries(zstd::libzstd_shared INTERFACE zstd::libzstd_static)
  endif()
endif()
