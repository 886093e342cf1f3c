kv_fuzz(fuzz_id3v1 SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_id3v1.cpp LIBS player_core)
