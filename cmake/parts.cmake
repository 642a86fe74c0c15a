# Each part of the engine is a library of its own, and the compiler keeps the layering: a part
# sees only the public headers of the parts it links, so an include of anything else fails to
# build. A part's public headers are listed here, not globbed: what is listed is what a game may
# use, is installed, and is documented; a header left out (kept in the part's internal/ folder)
# is the part's own business and may change any day.
include(GNUInstallDirs)

# A machine where the engine is installed (tarvelune-dev in /usr/include) would let a wrong
# include find the installed copy of a header the view leaves out, and build. So every engine
# header also has a stub here that stops the build, and the engine's own sources and the game's
# see this folder after their view (a system folder: searched after every -I) and before the
# system's own: what their view holds is found there first, anything else hits its stub. Only the
# public headers need one: nothing else of the engine is installed anywhere.
set(TARVELUNE_OUTSIDE_THE_VIEW ${PROJECT_BINARY_DIR}/include/outside_the_view)
file(REMOVE_RECURSE ${TARVELUNE_OUTSIDE_THE_VIEW})
file(MAKE_DIRECTORY ${TARVELUNE_OUTSIDE_THE_VIEW})

# tarvelune_outside_the_view(<target>): <target>'s own sources see the stubs after their view.
function(tarvelune_outside_the_view target)
  target_include_directories(${target} SYSTEM PRIVATE ${TARVELUNE_OUTSIDE_THE_VIEW})
endfunction()

# tarvelune_public_headers(<target> <folder> <header>...)
# Gives <target> an include view holding only the listed headers of <folder>, as
# <tarvelune/<folder>/<header>>: in the build tree a folder of links to them, once installed the
# installed headers. The view is made anew at each configure, so a header taken off the list
# leaves it at once.
function(tarvelune_public_headers target folder)
  set(view ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view}/tarvelune/${folder})
  foreach(header IN LISTS ARGN)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder}/${header} ${view}/tarvelune/${folder}/${header} SYMBOLIC)
    file(WRITE ${TARVELUNE_OUTSIDE_THE_VIEW}/tarvelune/${folder}/${header}
         "#error \"<tarvelune/${folder}/${header}> is outside the view: this code does not link its part\"\n")
  endforeach()
  get_target_property(type ${target} TYPE)
  set(scope PUBLIC)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${view}>
                                                $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/${folder}/)
  set_property(TARGET ${target} PROPERTY TARVELUNE_PUBLIC_HEADERS ${ARGN})
  set_property(TARGET ${target} PROPERTY TARVELUNE_FOLDER ${folder})
endfunction()

# tarvelune_part(<target> <export name>): a static library of the engine, C++20 for its users,
# exported as Tarvelune::<export name>.
function(tarvelune_part target export_name)
  add_library(${target} STATIC)
  add_library(Tarvelune::${export_name} ALIAS ${target})
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${export_name})
  set_property(GLOBAL APPEND PROPERTY TARVELUNE_PARTS ${target})
  tarvelune_outside_the_view(${target})
endfunction()
