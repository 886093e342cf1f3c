# The null audio device's input file reader, its sources built in.
kv_fuzz(fuzz_wavinput
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_wavinput.cpp ${CMAKE_SOURCE_DIR}/platform/audio/WavFile.cpp
          ${CMAKE_SOURCE_DIR}/platform/audio/AudioConvert.cpp
  LIBS wave kv_test_support
  INCLUDES ${CMAKE_SOURCE_DIR}/platform/audio)
