# Fails when a file includes a header of a layer above its own, or of a sibling layer.
#   cmake -DSOURCE_DIR=<repository> -P tools/checklayers.cmake
# Layers, lowest first: base (app/ values and seam), audio | dial, framework, widgets, pages,
# window (app/tonvik.*, app/main.cpp).
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<repository> -P checklayers.cmake")
endif()

# Sets <out> to "rank;name" of the layer that holds the file at the repository-relative path.
function(layer_of path out)
  if(path MATCHES "^app/(tonvik|main)[.]")
    set(${out} "5;window" PARENT_SCOPE)
  elseif(path MATCHES "^app/")
    set(${out} "0;base" PARENT_SCOPE)
  elseif(path MATCHES "^audio/")
    set(${out} "1;audio" PARENT_SCOPE)
  elseif(path MATCHES "^dial/")
    set(${out} "1;dial" PARENT_SCOPE)
  elseif(path MATCHES "^framework/")
    set(${out} "2;framework" PARENT_SCOPE)
  elseif(path MATCHES "^widgets/")
    set(${out} "3;widgets" PARENT_SCOPE)
  elseif(path MATCHES "^pages/")
    set(${out} "4;pages" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/audio/*.h ${SOURCE_DIR}/audio/*.cpp
  ${SOURCE_DIR}/dial/*.h ${SOURCE_DIR}/dial/*.cpp ${SOURCE_DIR}/framework/*.h
  ${SOURCE_DIR}/framework/*.cpp ${SOURCE_DIR}/widgets/*.h ${SOURCE_DIR}/widgets/*.cpp
  ${SOURCE_DIR}/pages/*.h ${SOURCE_DIR}/pages/*.cpp)
set(faults 0)
foreach(file ${files})
  layer_of(${file} own)
  list(GET own 0 ownRank)
  list(GET own 1 ownName)
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
    layer_of(${header} theirs)
    if(theirs STREQUAL "")
      continue()
    endif()
    list(GET theirs 0 rank)
    list(GET theirs 1 name)
    if(NOT name STREQUAL ownName AND NOT rank LESS ownRank)
      message(SEND_ERROR "${file} (${ownName}) includes ${header} (${name}), a layer not below its own")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
list(LENGTH files count)
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) against the layers")
endif()
message(STATUS "layers: ${count} files, every include goes down")
