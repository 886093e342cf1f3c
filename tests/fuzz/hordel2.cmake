# The MP3 decoder library's entry points on arbitrary bytes, its sources built in, seeded with
# frames built in code.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KV_FUZZ_MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(KV_FUZZ_SOXR REQUIRED IMPORTED_TARGET soxr)
set(KV_HORDEL2_DIR ${CMAKE_SOURCE_DIR}/codec/Hordel2)
kv_fuzz(fuzz_hordel2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_hordel2.cpp
          ${KV_HORDEL2_DIR}/Hordel2.cpp ${KV_HORDEL2_DIR}/Mp3Source.cpp ${KV_HORDEL2_DIR}/FrameScan.cpp
          ${KV_HORDEL2_DIR}/StreamLayout.cpp ${KV_HORDEL2_DIR}/PartReader.cpp ${KV_HORDEL2_DIR}/PartResampler.cpp
          ${KV_HORDEL2_DIR}/FdReader.cpp ${KV_HORDEL2_DIR}/BandEq.cpp ${KV_HORDEL2_DIR}/TagFields.cpp
  LIBS codec_contract wave PkgConfig::KV_FUZZ_MPG123 PkgConfig::KV_FUZZ_SOXR)
