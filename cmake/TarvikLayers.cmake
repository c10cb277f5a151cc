# One static library per component of the native sources (src/layers.txt lists them in layer order).
#
# tarvik_component(<name> [INCLUDE_ROOT] [INCLUDE_AS <path>] [INTERFACE] [FOLDER <dir>] SOURCES <files...>)
# makes the library tarvik_<name> from the sources of its folder (the calling folder unless FOLDER
# names another). With INCLUDE_ROOT its headers are included as "<name>/<file>", with INCLUDE_AS as
# "<path>/<file>" (a backend inside the platform interface's folder: "platform/gtk/<file>"). The
# library's include directory is a folder of the build tree that holds only <name> (or <path>) with a
# link to each file of the component's folder, never to a subfolder: a library that links it reaches
# the component's own headers and no other folder's, also not those of a component nested inside.
# INTERFACE makes a library of headers only.
function(tarvik_component name)
  cmake_parse_arguments(COMPONENT "INCLUDE_ROOT;INTERFACE" "FOLDER;INCLUDE_AS" "SOURCES" ${ARGN})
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
  if(COMPONENT_INCLUDE_AS)
    set(COMPONENT_INCLUDE_ROOT TRUE)
  else()
    set(COMPONENT_INCLUDE_AS ${name})
  endif()
  if(COMPONENT_INCLUDE_ROOT)
    set(root ${CMAKE_BINARY_DIR}/include_roots/${name})
    tarvik_fill_include_root(${root}/${COMPONENT_INCLUDE_AS} ${COMPONENT_FOLDER})
    target_include_directories(tarvik_${name} ${scope} ${root})
  endif()
endfunction()

# Makes <dir> a folder of links, one to each file (not folder) directly inside <folder>; the build
# looks again when a file is added or removed there. Only links are ever removed: the folder may
# still be a link to the whole source folder, made by an earlier form of this function.
function(tarvik_fill_include_root dir folder)
  if(IS_SYMLINK ${dir})
    file(REMOVE ${dir})
  endif()
  file(MAKE_DIRECTORY ${dir})
  file(GLOB stale LIST_DIRECTORIES true ${dir}/*)
  foreach(entry IN LISTS stale)
    if(IS_SYMLINK ${entry})
      file(REMOVE ${entry})
    endif()
  endforeach()
  file(GLOB files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${folder}/*)
  foreach(file IN LISTS files)
    get_filename_component(file_name ${file} NAME)
    file(CREATE_LINK ${file} ${dir}/${file_name} SYMBOLIC)
  endforeach()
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
