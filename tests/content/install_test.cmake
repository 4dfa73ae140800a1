# Installs the build into a fresh prefix, then checks the installed folder.
# A build of single targets (no program yet) skips the test.
foreach(needed IN ITEMS "${PROGRAM}" "${CHECK}")
  if(NOT EXISTS "${needed}")
    message("${needed} is not built yet")
    return()
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
execute_process(COMMAND "${CHECK}" "${PREFIX}/${INSTALL_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed folder fails its check")
endif()
file(REMOVE_RECURSE "${PREFIX}")
