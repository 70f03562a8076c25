# Script nodes run on duktape, built from the source Debian ships with the
# engine: the packaged library has no interrupt check, and a script that
# loops for ever must be stoppable. Without the source the host still
# builds, and Script nodes are kept but not run.
find_path(ZENDRA_DUKTAPE_SOURCE_DIR duktape.c PATHS /usr/share/duktape NO_DEFAULT_PATH)
find_path(ZENDRA_DUKTAPE_SOURCE_DIR duktape.c PATH_SUFFIXES duktape)

set(zendra_script_dir ${CMAKE_CURRENT_SOURCE_DIR}/host/src/script)
if(ZENDRA_DUKTAPE_SOURCE_DIR AND EXISTS ${ZENDRA_DUKTAPE_SOURCE_DIR}/duk_config.h)
  set(ZENDRA_HAVE_DUKTAPE ON)
  set(zendra_duk_dir ${CMAKE_CURRENT_BINARY_DIR}/duktape)
  # The engine's own files, with its packaged configuration renamed so that
  # ours (which includes it and then turns the interrupt check on) is the
  # one the engine finds next to itself.
  configure_file(${ZENDRA_DUKTAPE_SOURCE_DIR}/duktape.c ${zendra_duk_dir}/duktape.c COPYONLY)
  configure_file(${ZENDRA_DUKTAPE_SOURCE_DIR}/duktape.h ${zendra_duk_dir}/duktape.h COPYONLY)
  configure_file(${ZENDRA_DUKTAPE_SOURCE_DIR}/duk_config.h ${zendra_duk_dir}/duk_config_packaged.h COPYONLY)
  configure_file(${zendra_script_dir}/duktape/duk_config.h ${zendra_duk_dir}/duk_config.h COPYONLY)
  # The binding written in ECMAScript, compiled into the library as a string.
  file(READ ${zendra_script_dir}/prelude.js zendra_prelude_text)
  configure_file(${zendra_script_dir}/prelude.cpp.in ${zendra_duk_dir}/prelude.cpp @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${zendra_script_dir}/prelude.js)

  add_library(zendra-duktape OBJECT ${zendra_duk_dir}/duktape.c)
  target_include_directories(zendra-duktape PRIVATE ${zendra_duk_dir})
  # The engine's C is not ours to warn about; its tagged values and
  # function-pointer casts trip the undefined-behaviour checker by design.
  target_compile_options(zendra-duktape PRIVATE -w -fno-sanitize=undefined)
  target_sources(zendra-host PRIVATE $<TARGET_OBJECTS:zendra-duktape> ${zendra_duk_dir}/prelude.cpp)
  target_include_directories(zendra-host PRIVATE ${zendra_duk_dir})
  target_compile_definitions(zendra-host PRIVATE ZENDRA_HAVE_DUKTAPE=1)
  target_link_libraries(zendra-host PRIVATE m)
  set(zendra_script_left_out unavailable.cpp)
else()
  set(ZENDRA_HAVE_DUKTAPE OFF)
  message(STATUS "duktape not found: Script nodes are not run")
  set(zendra_script_left_out engine.cpp values.cpp host_functions.cpp script.cpp)
endif()
# The host's sources are globbed; the files of the other case leave.
get_target_property(zendra_host_sources zendra-host SOURCES)
foreach(f ${zendra_script_left_out})
  list(REMOVE_ITEM zendra_host_sources ${zendra_script_dir}/${f})
endforeach()
set_target_properties(zendra-host PROPERTIES SOURCES "${zendra_host_sources}")
