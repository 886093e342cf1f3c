# The virtual CD drive's disc loading (a track's chunk walk, the TOC text), its source built in.
kv_fuzz(fuzz_vdisc
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_vdisc.cpp ${CMAKE_SOURCE_DIR}/platform/aspi/AspiVirtualDisc.cpp
  LIBS wave kv_test_support)
foreach(t fuzz_vdisc fuzz_vdisc_seeds)
  if(TARGET ${t})
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/platform/aspi)
  endif()
endforeach()
