# Each folder's code is a library that sees only the headers of the libraries it links.
#
# qyx_library(<target> USES <targets...> SOURCES <files...>)
#   A static library of the folder it is called from, made of exactly the files listed. Its
#   headers are published in an include view of its own under the build tree (a link per
#   header, at <view>/<folder>/<header>), and that view is the only include root the library
#   gives its users. Nothing adds the source tree itself to any include path, so an include of
#   a folder that a target does not link (one that runs upwards, or sideways to a folder it may
#   not use) finds no file and the compiler stops there.
#
#   Quoted includes in the library's own files must name a header from the root
#   ("folder/File.h"); the check below refuses the other spellings ("File.h", "../x/File.h"),
#   which the compiler would resolve next to the including file, around the views.
set(QYX_INCLUDE_VIEWS ${CMAKE_BINARY_DIR}/include-views)

function(qyx_library target)
  cmake_parse_arguments(L "" "" "USES;SOURCES" ${ARGN})
  if(NOT L_SOURCES)
    message(FATAL_ERROR "qyx_library(${target}): no SOURCES")
  endif()
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(view ${QYX_INCLUDE_VIEWS}/${target})
  # Made afresh at every configure, so a header taken off the list is gone from the view too.
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view}/${folder})
  set(checked)
  foreach(src ${L_SOURCES})
    set(path ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "qyx_library(${target}): ${folder}/${src} does not exist")
    endif()
    if(src MATCHES "\\.h$")
      get_filename_component(sub ${src} DIRECTORY)
      file(MAKE_DIRECTORY ${view}/${folder}/${sub})
      file(CREATE_LINK ${path} ${view}/${folder}/${src} SYMBOLIC)
    endif()
    if(src MATCHES "\\.(h|cpp)$")
      list(APPEND checked ${path})
    endif()
  endforeach()

  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.includes-checked)
  # A ';' would split the command's argument: the list goes over as '|'-separated.
  string(REPLACE ";" "|" files "${checked}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} "-DFILES=${files}" -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
    DEPENDS ${checked} ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
    COMMENT "Checking how ${target} spells its includes" VERBATIM)

  add_library(${target} STATIC ${L_SOURCES} ${stamp})
  target_include_directories(${target} PUBLIC ${view})
  target_link_libraries(${target} PUBLIC ${L_USES})
endfunction()

# qyx_source_view(<name> <folder>): an include view that holds the whole of one folder of the
# tree (tests/, bench/): test and benchmark code includes its own support files by their path
# from the root without seeing the program's folders.
function(qyx_source_view name folder)
  set(view ${QYX_INCLUDE_VIEWS}/${name})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
endfunction()
