# Runs the coefficient generator and compares its output with the committed table.
execute_process(COMMAND ${PYTHON} ${GENERATOR}
  OUTPUT_VARIABLE generated ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "generator failed (${rc}): ${errors}")
endif()
file(READ ${TABLE} committed)
if(NOT generated STREQUAL committed)
  message(FATAL_ERROR "${TABLE} differs from what ${GENERATOR} prints; regenerate it")
endif()
message(STATUS "generated table matches ${TABLE}")
