# The MP3 decoder library's entry points on arbitrary bytes, its sources built in, seeded with
# frames built in code.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KV_FUZZ_MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(KV_FUZZ_SOXR REQUIRED IMPORTED_TARGET soxr)
include(${CMAKE_SOURCE_DIR}/codec/Hordel2/sources.cmake)
kv_fuzz(fuzz_hordel2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_hordel2.cpp ${KV_HORDEL2_SOURCES}
  LIBS codec_contract wave PkgConfig::KV_FUZZ_MPG123 PkgConfig::KV_FUZZ_SOXR)
if(KV_FUZZ)
  # The per-sample loops of the converter and the equalizer compare counts and sample values, never
  # the input's bytes: tracing their comparisons gives libFuzzer nothing to solve and cost half of a
  # unit's time. Their edges stay counted.
  set_source_files_properties(
    ${CMAKE_SOURCE_DIR}/codec/Hordel2/PartResampler.cpp ${CMAKE_SOURCE_DIR}/codec/Hordel2/BandEq.cpp
    PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
endif()
