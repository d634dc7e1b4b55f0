# Libraries by tier. Each library sees only its own headers and those of the libraries it links:
# its headers are linked into a folder of its own under the build tree, and that folder (never
# src/) is what it and its users put on their include path. An include that reaches a header of a
# tier above, or of a library not linked, does not compile.
set(SP_SOURCE_ROOT ${PROJECT_SOURCE_DIR}/src)

# sp_library(NAME [INTERFACE] SOURCES ... HEADERS ... [PUBLIC libs...] [PRIVATE libs...])
# Paths are relative to the calling folder; headers keep their path below src/ in the view.
function(sp_library name)
  cmake_parse_arguments(arg "INTERFACE" "" "SOURCES;HEADERS;PUBLIC;PRIVATE" ${ARGN})
  set(view ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${view})
  foreach(header IN LISTS arg_HEADERS)
    get_filename_component(path ${header} ABSOLUTE)
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "${name}: header ${path} does not exist")
    endif()
    file(RELATIVE_PATH relative ${SP_SOURCE_ROOT} ${path})
    get_filename_component(folder ${view}/${relative} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${path} ${view}/${relative} SYMBOLIC)
  endforeach()
  if(arg_INTERFACE)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${view})
    target_link_libraries(${name} INTERFACE ${arg_PUBLIC})
  else()
    add_library(${name} STATIC ${arg_SOURCES} ${arg_HEADERS})
    target_include_directories(${name} PUBLIC ${view})
    target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  endif()
endfunction()
