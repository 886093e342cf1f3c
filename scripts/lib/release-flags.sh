# The release build: what scripts/kelvara2 and scripts/brisona2 install and what scripts/bench
# measures, so the benchmarks time the code users run. -O3 (no -march: the build runs on any
# x86-64), one translation unit per folder; GCC's false warnings at -O3 are silenced where they
# arise (platform/rtl/FalseWarnings.h).
KV_RELEASE_CMAKE_FLAGS=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -DNDEBUG"
                        "-DCMAKE_C_FLAGS_RELEASE=-O3 -DNDEBUG" -DCMAKE_UNITY_BUILD=ON)
