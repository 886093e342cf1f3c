# The editor's MP3 file test before decoding, on any bytes as a file.
kv_fuzz(fuzz_mp3valid SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_mp3valid.cpp LIBS core_wave kv_mp3_corpus)
