kv_fuzz(fuzz_regfile SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_regfile.cpp LIBS platform_rtl kv_test_support)
