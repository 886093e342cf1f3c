# The null audio device's input file reader, its sources built in.
kv_fuzz(fuzz_wavinput
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_wavinput.cpp ${CMAKE_SOURCE_DIR}/platform/audio/WavFile.cpp
          ${CMAKE_SOURCE_DIR}/platform/audio/AudioConvert.cpp
  LIBS wave kv_test_support)
foreach(t fuzz_wavinput fuzz_wavinput_seeds)
  if(TARGET ${t})
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/platform/audio)
  endif()
endforeach()
