# Modules: shared objects that the stand-in loader opens as DLLs.
#
# zelm_module(<target> NAME <Windows file name>
#             [SOURCES <files>...] [OBJECTS <object libraries>...]
#             [LIBS <libraries>...] [EXPORTS <exports list>]
#             [RESOURCES <resource scripts>...] [DEPENDS <targets or files>...])
#
# Builds <ZELM_MODULE_DIR>/<Windows file name> (e.g. build/modules/devstat64.dll):
# - EXPORTS: lines "name @ordinal" (or "name"), ';' comments, like a .def
#   file. Only these names and DllMain are exported (a version script made
#   from the list), and the ordinals go into the module's ordinal table for
#   GetProcAddress(module, MAKEINTRESOURCEA(ordinal)).
# - RESOURCES: scripts of tools/zrc (string tables, version information,
#   bitmaps, raw data), compiled into the module's ".zwinrsrc" section, where
#   FindResource, LoadString and GetFileVersionInfo read them.
# - DEPENDS: what the scripts read besides themselves (generated bitmaps and
#   the targets that make them); the module table is rebuilt after them.
# - The module binds its own symbols first (-Bsymbolic), links libzwin, has
#   no soname, no unique symbols and no thread_local objects with
#   destructors, so FreeLibrary really unloads it.
# Tests install a built module into a machine root with
# zwin::test::InstallBuiltModule("<file name>", u"C:\\...\\<file name>").

if(ZELM_CHECK_MODULE)
  # Script mode (cmake -P): refuse a module that a unique symbol or a
  # thread_local object with a destructor would pin.
  find_program(ZELM_READELF readelf)
  if(ZELM_READELF)
    execute_process(COMMAND ${ZELM_READELF} --dyn-syms -W ${ZELM_CHECK_MODULE}
      OUTPUT_VARIABLE syms RESULT_VARIABLE rc)
    if(rc EQUAL 0 AND syms MATCHES "[ \t]UNIQUE[ \t]")
      string(REGEX MATCHALL "[^\n]*UNIQUE[^\n]*" lines "${syms}")
      message(FATAL_ERROR "${ZELM_CHECK_MODULE} has unique symbols; it could never be unloaded:\n${lines}")
    endif()
    # Such an object registers its destructor through __cxa_thread_atexit,
    # and glibc never unmaps a module that did while the thread lives on.
    set(imports)
    set(names)
    if(rc EQUAL 0)
      string(REGEX MATCHALL "[^\n]*[ \t]UND[ \t]+__cxa_thread_atexit[^\n]*" lines "${syms}")
      foreach(line IN LISTS lines)
        if(line MATCHES "[ \t]UND[ \t]+(__cxa_thread_atexit(_impl)?)(@|[ \t]|$)")
          list(APPEND names ${CMAKE_MATCH_1})
          list(APPEND imports "${line}")
        endif()
      endforeach()
    endif()
    if(imports)
      list(JOIN names " and " names)
      list(JOIN imports "\n" lines)
      message(FATAL_ERROR "${ZELM_CHECK_MODULE} imports ${names}: a thread_local object with a destructor "
        "registers it on a thread's first use, and glibc never unmaps a module that did while the thread lives; "
        "it could never be unloaded (use a plain local, or a trivially destructible thread_local):\n${lines}")
    endif()
  endif()
  return()
endif()

include_guard(GLOBAL)
include(CheckCXXCompilerFlag)


set(ZELM_MODULE_DIR ${PROJECT_BINARY_DIR}/modules)
set(ZELM_MODULES_CMAKE ${CMAKE_CURRENT_LIST_FILE})

# Unique symbols (GCC's STB_GNU_UNIQUE for inline and template statics) keep
# a shared object mapped after dlclose, so a module's state would survive a
# FreeLibrary. Object libraries that go into modules are compiled outside
# zelm_module, hence project-wide.
check_cxx_compiler_flag(-fno-gnu-unique ZELM_HAVE_NO_GNU_UNIQUE)
if(ZELM_HAVE_NO_GNU_UNIQUE)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fno-gnu-unique>)
endif()

# Every module; test programs build after it.
add_custom_target(zelm_modules)

function(zelm_module target)
  cmake_parse_arguments(A "" "NAME;EXPORTS" "SOURCES;OBJECTS;LIBS;RESOURCES;DEPENDS" ${ARGN})
  if(NOT A_NAME)
    message(FATAL_ERROR "zelm_module(${target}): NAME <Windows file name> is required")
  endif()
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/${target}.zwin)
  file(MAKE_DIRECTORY ${gen})
  set(table ${gen}/table.bin)
  set(args --name ${A_NAME} -o ${table} --depfile ${gen}/table.d)
  set(outputs ${table})
  set(depends zrc)
  if(A_EXPORTS)
    get_filename_component(exports ${A_EXPORTS} ABSOLUTE)
    list(APPEND args --exports ${exports} --version-script ${gen}/exports.map)
    list(APPEND outputs ${gen}/exports.map)
    list(APPEND depends ${exports})
  endif()
  set(scripts)
  foreach(script IN LISTS A_RESOURCES)
    get_filename_component(abs ${script} ABSOLUTE)
    list(APPEND scripts ${abs})
  endforeach()
  add_custom_command(OUTPUT ${outputs}
    COMMAND zrc ${args} ${scripts}
    DEPENDS ${depends} ${scripts} ${A_DEPENDS}
    DEPFILE ${gen}/table.d
    COMMENT "Compiling the module table of ${A_NAME}"
    VERBATIM)
  # The table goes into its own section through the assembler.
  file(CONFIGURE OUTPUT ${gen}/table.c CONTENT
"/* Generated: the module table of ${A_NAME}. */
__asm__(\".section .zwinrsrc,\\\"a\\\"\\n.balign 16\\n.incbin \\\"@table@\\\"\\n.previous\\n\");
" @ONLY)
  set_source_files_properties(${gen}/table.c PROPERTIES OBJECT_DEPENDS ${table})

  add_library(${target} SHARED ${A_SOURCES} ${gen}/table.c ${outputs})
  target_link_libraries(${target} PRIVATE ${A_OBJECTS} zwin ${A_LIBS})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME ${A_NAME} NO_SONAME ON
    LIBRARY_OUTPUT_DIRECTORY ${ZELM_MODULE_DIR})
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT ZELM_SANITIZE)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  if(A_EXPORTS)
    target_link_options(${target} PRIVATE -Wl,--version-script=${gen}/exports.map)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${gen}/exports.map)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DZELM_CHECK_MODULE=$<TARGET_FILE:${target}> -P ${ZELM_MODULES_CMAKE}
    VERBATIM)
  add_dependencies(zelm_modules ${target})
endfunction()

# Programs: executables of this machine that the stand-in's CreateProcessW
# starts from a machine root.
#
# zelm_program(<target> NAME <Windows file name> [SOURCES <files>...]
#              [LIBS <libraries>...])
#
# Builds <ZELM_MODULE_DIR>/<Windows file name> (e.g. build/modules/
# zelmexpand.exe), linked with libzwin. Tests put it into a machine root with
# zwin::test::InstallBuiltModule("<file name>", u"C:\\...\\<file name>"); the
# copy keeps its execute bit, and CreateProcessW runs it there.
function(zelm_program target)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT A_NAME)
    message(FATAL_ERROR "zelm_program(${target}): NAME <Windows file name> is required")
  endif()
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE zwin ${A_LIBS})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${A_NAME} SUFFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${ZELM_MODULE_DIR})
  add_dependencies(zelm_modules ${target})
endfunction()
