# Shared build helpers. Source lists are globbed per folder so that adding a
# file never needs an edit of a CMakeLists.txt shared by other work.

# zelm_glob(<out-var> <dir>...) : every .cpp/.c below the given folders but
# the test-only sources (*_test_hooks.cpp), which only test programs build.
function(zelm_glob out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND files ${found})
  endforeach()
  list(FILTER files EXCLUDE REGEX "_test_hooks\\.cpp$")
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# zelm_glob_test_hooks(<out-var> <dir>...) : the test-only sources below the
# given folders.
function(zelm_glob_test_hooks out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test_hooks.cpp)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# zelm_test_hooks_library(<name> SOURCES <src>... WRAP <file> LIBS <lib>...)
# The test-only hooks of a library, linked into test programs only. A hook
# that replaces a function of the library wraps it in the test link: <file>
# lists the functions by linker name, one a line, so calls from the
# library's other files reach the hook's __wrap_ function and the library's
# sources carry no switch.
function(zelm_test_hooks_library name)
  cmake_parse_arguments(A "" "WRAP" "SOURCES;LIBS" ${ARGN})
  add_library(${name} OBJECT ${A_SOURCES})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  if(A_WRAP)
    file(STRINGS ${A_WRAP} wrapped)
    foreach(symbol IN LISTS wrapped)
      target_link_options(${name} INTERFACE -Wl,--wrap=${symbol})
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${A_WRAP})
  endif()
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
