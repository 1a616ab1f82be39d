# cmake -DFILES=<a|b|...> -DSTAMP=<file> -P CheckIncludes.cmake
# Fails when a file includes one of the program's headers other than by its path from the root
# ("folder/File.h"): only that spelling goes through the include views.
string(REPLACE "|" ";" files "${FILES}")
set(bad)
foreach(file ${files})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/[A-Za-z0-9_]+\\.h\"")
      string(APPEND bad "\n  ${file}: ${line}")
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "Include the program's headers by their path from the root "
                      "(\"folder/File.h\"):${bad}")
endif()
file(TOUCH ${STAMP})
