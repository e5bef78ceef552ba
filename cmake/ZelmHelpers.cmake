# Shared build helpers. Source lists are globbed per folder so that adding a
# file never needs an edit of a CMakeLists.txt shared by other work.

# zelm_glob(<out-var> <dir>...) : every .cpp/.c below the given folders.
function(zelm_glob out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# zelm_driver_library(<name> OBJECTS <object-lib> EXPORTS <version-script>)
# A driver library: hidden symbols, its own list of exports, and its own
# symbols bound first so two libraries in one process never share state.
function(zelm_driver_library name)
  cmake_parse_arguments(A "" "OBJECTS;EXPORTS" "LIBS" ${ARGN})
  add_library(${name} SHARED $<TARGET_OBJECTS:${A_OBJECTS}>)
  target_link_libraries(${name} PRIVATE ${A_OBJECTS} ${A_LIBS})
  target_link_options(${name} PRIVATE
    -Wl,--version-script=${A_EXPORTS} -Wl,-Bsymbolic -Wl,--no-undefined)
  set_target_properties(${name} PROPERTIES PREFIX "" LINK_DEPENDS ${A_EXPORTS})
endfunction()
