# tarvelune_web_page(<target> [FILES <file>...] [FONTS <family>...])
# In the web build, makes the game <target> a page of its own: <target>.html in the build's top
# folder, beside its .js, its .wasm and its .data, which holds the files the game reads (FILES,
# found in /game beside the program, as on the desktop beside its executable) and the fonts of
# the FONTS families, at the paths fontconfig gives them on the build machine, where the web's
# font lookup finds them by family. Elsewhere it does nothing.
set(TARVELUNE_WEB_DIR ${CMAKE_CURRENT_LIST_DIR}/../launch/web)
set(TARVELUNE_WEB_SDL_FUNCTIONS ${CMAKE_BINARY_DIR}/web-sdl-functions.json)
file(WRITE ${TARVELUNE_WEB_SDL_FUNCTIONS} "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
function(tarvelune_web_page target)
  if(NOT TARVELUNE_PLATFORM STREQUAL "web")
    return()
  endif()
  cmake_parse_arguments(PAGE "" "" "FILES;FONTS" ${ARGN})
  set(game_pre_js ${CMAKE_CURRENT_BINARY_DIR}/${target}-game.js)
  file(WRITE ${game_pre_js} "Module.tarveluneGame = { name: '${target}' };\n")
  set(shell ${TARVELUNE_WEB_DIR}/shell.html)
  set(page_js ${TARVELUNE_WEB_DIR}/page.js)
  set_target_properties(${target} PROPERTIES SUFFIX .html RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_link_options(${target} PRIVATE
    "SHELL:--shell-file ${shell}" "SHELL:--pre-js ${game_pre_js}" "SHELL:--pre-js ${page_js}"
    -lidbfs.js -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sMINIFY_HTML=0
    # What SDL's audio calls from its JavaScript, which emscripten adds only for its own SDL;
    # read from a file, as the names' "$" would not live through make and the shell.
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${TARVELUNE_WEB_SDL_FUNCTIONS}")
  set(depends ${shell} ${page_js})
  foreach(file IN LISTS PAGE_FILES)
    get_filename_component(file ${file} ABSOLUTE)
    get_filename_component(file_name ${file} NAME)
    target_link_options(${target} PRIVATE "SHELL:--preload-file ${file}@/game/${file_name}")
    list(APPEND depends ${file})
  endforeach()
  foreach(family IN LISTS PAGE_FONTS)
    find_program(TARVELUNE_FC_MATCH fc-match REQUIRED)
    execute_process(COMMAND ${TARVELUNE_FC_MATCH} -f "%{family}\n%{file}" "${family}"
                    OUTPUT_VARIABLE match RESULT_VARIABLE failed)
    string(REPLACE "\n" ";" match "${match}")
    list(GET match 0 found_families)
    list(GET match 1 font)
    string(FIND ",${found_families}," ",${family}," same)
    if(failed OR same EQUAL -1 OR NOT EXISTS "${font}")
      message(FATAL_ERROR "${target}: no font of the family \"${family}\" on this machine for the page")
    endif()
    target_link_options(${target} PRIVATE "SHELL:--preload-file ${font}@${font}")
    list(APPEND depends ${font})
  endforeach()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${depends})
endfunction()
