# The wave header walk on arbitrary bytes, seeded with files of every layout from the fixture builder.
kv_fuzz(fuzz_wavhdr SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_wavhdr.cpp LIBS core_wave kv_test_support)
