# The Python module `zendra` (pybind11, numpy at run time), over the
# offscreen API. Debian's interpreter is preferred, where Debian's numpy
# and Dask live.
if(NOT DEFINED Python_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python_EXECUTABLE /usr/bin/python3)
endif()
set(PYBIND11_FINDPYTHON ON)
if(NOT ZENDRA_SANITIZE)
  find_package(Python COMPONENTS Interpreter Development.Module QUIET)
endif()
if(Python_FOUND)
  find_package(pybind11 CONFIG QUIET)
endif()
if(ZENDRA_SANITIZE)
  # A sanitized module cannot load into an interpreter built without them.
  message(STATUS "sanitizers on: the Python module is not built")
elseif(NOT Python_FOUND)
  message(STATUS "Python 3 development files not found (python3-dev): the Python module is not built")
elseif(NOT pybind11_FOUND)
  message(STATUS "pybind11 not found (pybind11-dev): the Python module is not built")
else()
  execute_process(COMMAND ${Python_EXECUTABLE} -c "import numpy"
                  RESULT_VARIABLE ZENDRA_NUMPY_MISSING OUTPUT_QUIET ERROR_QUIET)
  if(ZENDRA_NUMPY_MISSING)
    message(STATUS "numpy not found for ${Python_EXECUTABLE} (python3-numpy): the Python module is built, its tests skip")
  endif()
  pybind11_add_module(zendra-python MODULE ${CMAKE_CURRENT_LIST_DIR}/zendra_module.cpp)
  set_target_properties(zendra-python PROPERTIES OUTPUT_NAME zendra
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/python)
  target_link_libraries(zendra-python PRIVATE zendra-headless)
  # Where `cmake --install` puts it: the prefix's own site folder, as
  # Debian's interpreter looks for it (/usr/local/lib/python3.X/dist-packages).
  set(ZENDRA_PYTHON_INSTALL_DIR
    "${CMAKE_INSTALL_LIBDIR}/python${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}/dist-packages"
    CACHE STRING "Where the Python module is installed, relative to the prefix")
  file(RELATIVE_PATH ZENDRA_PYTHON_TO_LIB ${CMAKE_INSTALL_PREFIX}/${ZENDRA_PYTHON_INSTALL_DIR}
       ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(zendra-python PROPERTIES INSTALL_RPATH "$ORIGIN/${ZENDRA_PYTHON_TO_LIB}")
  install(TARGETS zendra-python LIBRARY DESTINATION ${ZENDRA_PYTHON_INSTALL_DIR})
  set(ZENDRA_PYTHON ON)
endif()

