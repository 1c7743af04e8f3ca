# Feature modules (src/modules/featuremodule.h): shared modules the program loads on first use,
# from one folder fixed relative to its executable. The same relative folder is used in the
# build tree, so the built program finds its modules as the installed one does.
include(GNUInstallDirs)
if(WIN32)
  # Beside the program, where the deploy step puts the DLLs.
  set(METERHOST_MODULE_DIR .)
else()
  file(RELATIVE_PATH METERHOST_MODULE_DIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/meterhost)
endif()
# The program is built in src/app, or where CMAKE_RUNTIME_OUTPUT_DIRECTORY puts every program
# (the Windows cross-build's bin).
if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(METERHOST_MODULE_BUILD_DIR ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${METERHOST_MODULE_DIR})
else()
  set(METERHOST_MODULE_BUILD_DIR ${PROJECT_BINARY_DIR}/src/app/${METERHOST_MODULE_DIR})
endif()
cmake_path(NORMAL_PATH METERHOST_MODULE_BUILD_DIR)

# meter_add_module(target sources...): a Qt plugin module of the program, built into the
# program's module folder and installed there.
function(meter_add_module target)
  add_library(${target} MODULE ${ARGN})
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${METERHOST_MODULE_BUILD_DIR}
    RUNTIME_OUTPUT_DIRECTORY ${METERHOST_MODULE_BUILD_DIR})
  if(WIN32)
    # NAME.dll, as the loader names it (MinGW would make it libNAME.dll).
    set_target_properties(${target} PROPERTIES PREFIX "")
    install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  else()
    install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/meterhost)
  endif()
endfunction()
