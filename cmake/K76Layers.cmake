# Declares one of the interface layers (panels, editor, stage_editor): every
# .cpp/.h under its folder compiled once into a static library. A layer with
# no sources yet declares nothing, so the tree builds while it is being written.
# Each of DEPENDS must be a target declared before the layer: a name that is
# none (misspelt, or a layer added later) stops the configure.
function(k76_add_layer name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(dep IN LISTS ARG_DEPENDS)
    if(NOT TARGET ${dep})
      message(FATAL_ERROR "k76_add_layer(${name}): DEPENDS names '${dep}', which is no target "
                          "declared before this layer (a misspelt name, or a layer added later)")
    endif()
  endforeach()
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(sources)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    k76_add_library(${name} SOURCES ${sources} ${headers} DEPENDS ${ARG_DEPENDS})
  endif()
endfunction()
