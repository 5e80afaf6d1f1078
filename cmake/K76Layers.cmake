# Declares one of the interface layers (panels, editor, stage_editor): every
# .cpp/.h under its folder compiled once into a static library. A layer with
# no sources yet declares nothing, so the tree builds while it is being written.
function(k76_add_layer name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(deps)
  foreach(dep IN LISTS ARG_DEPENDS)
    if(TARGET ${dep})
      list(APPEND deps ${dep})
    endif()
  endforeach()
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(sources)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    k76_add_library(${name} SOURCES ${sources} ${headers} DEPENDS ${deps})
  endif()
endfunction()
