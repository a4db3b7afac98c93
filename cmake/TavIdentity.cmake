# The program's version and desktop id have one owner, source/version.h, which
# the program itself shows and uses; the project, the package and the names
# of the installed desktop files read them from there. A constant that is
# missing or not a plain string literal stops the configuration.
function(tav_read_identity constant variable)
  file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/source/version.h lines REGEX " ${constant} = \"[^\"]+\"")
  if(NOT lines MATCHES " ${constant} = \"([^\"]+)\"")
    message(FATAL_ERROR "source/version.h gives no ${constant} = \"...\"")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
