# Compiles an include with the very flags one target's own sources are built with (read from the
# build's compile_commands.json), while the engine is installed where a compiler finds system
# headers: INSTALLED, given as a system folder after all of the target's own.
#
#   cmake -DCOMMANDS=<compile_commands.json> -DTARGET=<target> -DHEADER=<tarvelune/...>
#         -DEXPECT=refused|allowed -DINSTALLED=<include folder of the install>
#         -DSTUBS=<the build's stub folder> -DSCRATCH=<a folder of this case alone>
#         -P installed_engine.cmake
#
# Every source of TARGET must see the stubs. A refused header must stop the build at its stub;
# and without the stubs the same command must build, taking the installed copy: so the install
# really is where the compiler looks, and only the stubs keep the include out. An allowed header
# must come from the build's own view, never from the install.
cmake_minimum_required(VERSION 3.25)

foreach(variable COMMANDS TARGET HEADER EXPECT INSTALLED STUBS SCRATCH)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "installed_engine.cmake: ${variable} is not set")
  endif()
endforeach()
if(NOT EXISTS ${INSTALLED}/${HEADER})
  message(FATAL_ERROR "the install holds no ${INSTALLED}/${HEADER}: nothing to find there")
endif()

# The compile commands of TARGET's own sources, told apart by their object's folder.
file(READ ${COMMANDS} commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(found "")
foreach(index RANGE ${last})
  string(JSON command GET "${commands}" ${index} command)
  if(command MATCHES "[ /]CMakeFiles/${TARGET}\\.dir/")
    string(JSON directory GET "${commands}" ${index} directory)
    string(JSON file GET "${commands}" ${index} file)
    list(APPEND found ${index})
    separate_arguments(arguments UNIX_COMMAND "${command}")
    list(FIND arguments ${STUBS} at)
    if(at LESS 1)
      message(FATAL_ERROR "${file} is built without the stubs ${STUBS}:\n${command}")
    endif()
    math(EXPR before "${at} - 1")
    list(GET arguments ${before} flag)
    if(NOT flag STREQUAL "-isystem")
      message(FATAL_ERROR "${file} sees the stubs as ${flag}, not as a system folder (searched after "
                          "its view):\n${command}")
    endif()
  endif()
endforeach()
if(NOT found)
  message(FATAL_ERROR "no compile command of ${TARGET} in ${COMMANDS}")
endif()

# The last command read, made to compile the case instead of its own source: the output and
# dependency options go (nothing of the build is written), the source is replaced.
set(flags "")
set(skip_next FALSE)
foreach(argument IN LISTS arguments)
  if(skip_next)
    set(skip_next FALSE)
  elseif(argument MATCHES "^-(o|MF|MT|MQ)$")
    set(skip_next TRUE)
  elseif(NOT argument MATCHES "^-(c|MD|MMD)$" AND NOT argument STREQUAL file)
    list(APPEND flags ${argument})
  endif()
endforeach()
file(MAKE_DIRECTORY ${SCRATCH})
set(case ${SCRATCH}/includes.cpp)
file(WRITE ${case} "#include <${HEADER}>\n")

# Compiles the case with `flags`, the install after them; -H lists the headers it took, by path.
function(compile_case flags result output)
  execute_process(COMMAND ${flags} -isystem ${INSTALLED} -fsyntax-only -H ${case}
                  WORKING_DIRECTORY ${directory} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${status} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

compile_case("${flags}" status output)
if(EXPECT STREQUAL "refused")
  if(status EQUAL 0 OR NOT output MATCHES "outside the view")
    message(FATAL_ERROR "${TARGET} could include <${HEADER}> with the engine installed:\n${output}")
  endif()
  list(FIND flags ${STUBS} at)
  math(EXPR before "${at} - 1")
  list(REMOVE_AT flags ${at} ${before})
  compile_case("${flags}" status output)
  string(FIND "${output}" "${INSTALLED}/${HEADER}" taken)
  if(NOT status EQUAL 0 OR taken EQUAL -1)
    message(FATAL_ERROR "without the stubs, <${HEADER}> should have come from the install:\n${output}")
  endif()
  message(STATUS "${TARGET}: <${HEADER}> stops at its stub, though the engine is installed")
elseif(EXPECT STREQUAL "allowed")
  string(FIND "${output}" "${INSTALLED}/" taken)
  if(NOT status EQUAL 0 OR NOT taken EQUAL -1)
    message(FATAL_ERROR "${TARGET} should take <${HEADER}> from its own view, not the install:\n${output}")
  endif()
  message(STATUS "${TARGET}: <${HEADER}> comes from its own view, though the engine is installed")
else()
  message(FATAL_ERROR "EXPECT is refused or allowed, not ${EXPECT}")
endif()
