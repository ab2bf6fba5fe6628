# Run by cpack on the staged files: the programs stripped as Debian's own tools
# strip them (symbols, and the compiler's .comment and .note sections).
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
foreach(p IN LISTS programs)
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note "${p}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip failed on ${p}")
  endif()
endforeach()
