# One static library per component of the native sources (src/layers.txt lists them in layer order).
#
# tarvik_component(<name> [INCLUDE_ROOT] [INTERFACE] [FOLDER <dir>] SOURCES <files...>) makes the
# library tarvik_<name> from the sources of its folder (the calling folder unless FOLDER names
# another). With INCLUDE_ROOT its headers are included as "<name>/<file>": the library's include
# directory is a folder of the build tree holding nothing but a link named <name> to the component's
# folder, so that a library that links it reaches its headers and no other folder's. INTERFACE makes
# a library of headers only.
function(tarvik_component name)
  cmake_parse_arguments(COMPONENT "INCLUDE_ROOT;INTERFACE" "FOLDER" "SOURCES" ${ARGN})
  if(NOT COMPONENT_FOLDER)
    set(COMPONENT_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(COMPONENT_INTERFACE)
    add_library(tarvik_${name} INTERFACE)
    set(scope INTERFACE)
  else()
    add_library(tarvik_${name} STATIC ${COMPONENT_SOURCES})
    set(scope PUBLIC)
  endif()
  if(COMPONENT_INCLUDE_ROOT)
    set(root ${CMAKE_BINARY_DIR}/include_roots/${name})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${COMPONENT_FOLDER} ${root}/${name} SYMBOLIC)
    target_include_directories(tarvik_${name} ${scope} ${root})
  endif()
endfunction()

# tarvik_link_layers(<declaration>) links each component's library to the components that the
# declaration lets it use, and nothing else: the same list the layer check holds the includes to.
function(tarvik_link_layers declaration)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${declaration})
  file(STRINGS ${declaration} lines)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" words "${line}")
    list(POP_FRONT words name folder)
    set(target tarvik_${name})
    if(NOT TARGET ${target})
      message(FATAL_ERROR "${declaration} declares ${name} (${folder}), which no target ${target} builds")
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(scope INTERFACE)
    else()
      set(scope PUBLIC)
    endif()
    foreach(used IN LISTS words)
      target_link_libraries(${target} ${scope} tarvik_${used})
    endforeach()
  endforeach()
endfunction()
