# The mixer's 100-byte header reader on arbitrary bytes, seeded with files of every layout.
kv_fuzz(fuzz_mxrhdr SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_mxrhdr.cpp LIBS mixer_dsp kv_test_support)
