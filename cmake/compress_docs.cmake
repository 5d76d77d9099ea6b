# Run by CPack on the staged files before it packs them: manual pages and the changelog are
# compressed as Debian policy asks (gzip -9n: no name or time stamp, so builds repeat).
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(FILTER staged INCLUDE REGEX "/share/(man/man[0-9]/[^/]+\\.[0-9]|doc/[^/]+/changelog)$")
foreach(file IN LISTS staged)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not compress ${file}")
  endif()
endforeach()
