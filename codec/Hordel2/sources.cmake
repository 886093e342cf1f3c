# The decoder library's sources: built into Hordel2.so, and into the fuzz build's target.
set(KV_HORDEL2_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Hordel2.cpp ${CMAKE_CURRENT_LIST_DIR}/Mp3Source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameScan.cpp ${CMAKE_CURRENT_LIST_DIR}/MpegHeader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamLayout.cpp ${CMAKE_CURRENT_LIST_DIR}/FrameFeed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PartReader.cpp ${CMAKE_CURRENT_LIST_DIR}/PartResampler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FdReader.cpp ${CMAKE_CURRENT_LIST_DIR}/BandEq.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagFields.cpp)
