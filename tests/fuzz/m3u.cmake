kv_fuzz(fuzz_m3u SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_m3u.cpp LIBS player_core)
