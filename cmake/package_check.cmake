# Run by cpack once the packages' files are staged, before any package is made.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
set(_reference
  "${CPACK_TEMPORARY_DIRECTORY}/engine${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_TARVELUNE_API_REFERENCE}")
if("engine" IN_LIST CPACK_COMPONENTS_ALL AND NOT EXISTS "${_reference}")
  message(FATAL_ERROR "tarvelune-dev needs the API reference: build the docs target first "
                      "(cmake --build <build dir> --target docs)")
endif()
cmake_policy(POP)
