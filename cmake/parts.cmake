# Each part of the engine is a library of its own, and the compiler keeps the layering: a part
# sees only the public headers of the parts it links, so an include of anything else fails to
# build. A part's public headers are listed here, not globbed: what is listed is what a game may
# use, is installed, and is documented; a header left out (kept in the part's internal/ folder)
# is the part's own business and may change any day.
include(GNUInstallDirs)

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
endfunction()
