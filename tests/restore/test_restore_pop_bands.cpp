// The pop detector's band kernel against the transform it stands for: every form the
// processor runs, every window of each signal, all twelve magnitudes bit for bit equal to
// FftRadix2A of the window and FftMagnitude of bins 2 to 13.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "PopScanBands.h"
#include "RestoreFft.h"

namespace {

std::uint64_t Bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

struct TSignal {
  std::string Name;
  std::vector<double> Smp;
};

// 16-bit signals: noise over the whole range, silence, full-scale extremes in patterns, and
// sine bursts between silences, loud and quiet.
std::vector<TSignal> Signals() {
  std::vector<TSignal> v;
  std::mt19937 rng(7);
  const int n = 3000;
  auto add = [&](const std::string& name, auto gen) {
    TSignal s{name, std::vector<double>(n)};
    for (int i = 0; i < n; ++i) s.Smp[static_cast<std::size_t>(i)] = static_cast<double>(gen(i));
    v.push_back(std::move(s));
  };
  std::uniform_int_distribution<int> full(-32768, 32767), small(-3, 3), coin(0, 1);
  add("random", [&](int) { return full(rng); });
  add("small noise", [&](int) { return small(rng); });
  add("silence", [](int) { return 0; });
  add("alternating extremes", [](int i) { return i % 2 ? 32767 : -32768; });
  add("extremes in runs", [](int i) { return (i / 5) % 3 == 0 ? -32768 : (i / 7) % 2 ? 32767 : 0; });
  add("random extremes", [&](int) { return coin(rng) ? 32767 : -32768; });
  add("one impulse", [](int i) { return i == 1500 ? -32768 : 0; });
  add("sine bursts", [](int i) {
    const int burst = i / 250;
    if (burst % 2) return 0;
    const double f = 0.05 + 0.37 * burst, a = burst % 4 ? 32767.0 : 120.0;
    return static_cast<int>(a * std::sin(f * i));
  });
  return v;
}

}  // namespace

TEST(RestorePopBands, EveryKernelGivesTheTransformsBits) {
  ASSERT_GE(PopBandKernels(), 1);
  for (const TSignal& s : Signals()) {
    const int windows = static_cast<int>(s.Smp.size()) - 31;
    // The reference: the transform of each window on its own.
    std::vector<double> want(static_cast<std::size_t>(windows) * kPopBands);
    double re[32], im[32] = {}, ro[32], io[32];
    for (int i = 0; i < windows; ++i) {
      std::memcpy(re, &s.Smp[static_cast<std::size_t>(i)], sizeof re);
      FftRadix2A(32, TFftArrays{re, im, ro, io});
      for (int b = 0; b < kPopBands; ++b)
        want[static_cast<std::size_t>(i) * kPopBands + static_cast<std::size_t>(b)] = FftMagnitude(ro, io, b + 2);
    }
    for (int k = 0; k < PopBandKernels(); ++k) {
      // All the windows in one call, and runs of every length up to 70 from odd places, so
      // that each window falls in every lane and at both ends of a block.
      std::vector<std::pair<int, int>> runs{{0, windows}};
      for (int len = 1, at = 3; at + len <= windows; at += len + 1, len = len % 70 + 1) runs.emplace_back(at, len);
      std::vector<double> got(static_cast<std::size_t>(windows) * kPopBands);
      int differ = 0;
      for (const auto& [at, len] : runs) {
        std::fill(got.begin(), got.end(), -1.0);
        PopBandMagnitudesWith(k, &s.Smp[static_cast<std::size_t>(at)], len,
                              reinterpret_cast<double(*)[kPopBands]>(&got[static_cast<std::size_t>(at) * kPopBands]));
        for (int i = at; i < at + len; ++i)
          for (int b = 0; b < kPopBands; ++b) {
            const std::size_t j = static_cast<std::size_t>(i) * kPopBands + static_cast<std::size_t>(b);
            if (Bits(got[j]) != Bits(want[j]) && differ++ < 5)
              ADD_FAILURE() << s.Name << ", kernel " << PopBandKernelName(k) << ", run at " << at << " of " << len
                            << ": window " << i << " bin " << b + 2 << " is " << got[j] << ", the transform gives "
                            << want[j];
          }
      }
      EXPECT_EQ(differ, 0) << s.Name << ", kernel " << PopBandKernelName(k);
    }
  }
}

// The run between triggers against the rule band by band: the rows taken, the average they
// leave, for every form, with triggers early, late and never, at each threshold of bands.
TEST(RestorePopBands, QuietRowsFollowTheAverageBandByBand) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> mag(0.0, 4000.0);
  std::vector<double> rows(300 * kPopBands);
  for (double& m : rows) m = mag(rng);
  double thr[kPopBands];
  for (int b = 0; b < kPopBands; ++b) thr[b] = 0.3 + 0.4 * b;
  for (int trigger = 0; trigger <= kPopBands; trigger += 3) {
    double want[kPopBands];
    for (int b = 0; b < kPopBands; ++b) want[b] = 1500.0 + b;
    int taken = 0;
    for (; taken < 300; ++taken) {
      const double* m = &rows[static_cast<std::size_t>(taken) * kPopBands];
      int over = 0;
      for (int b = 0; b < kPopBands; ++b) over += m[b] > want[b] * thr[b];
      if (over > trigger) break;
      for (int b = 0; b < kPopBands; ++b) want[b] = (want[b] + m[b]) / 2.0;
    }
    for (int k = 0; k < PopBandKernels(); ++k) {
      double avg[kPopBands];
      for (int b = 0; b < kPopBands; ++b) avg[b] = 1500.0 + b;
      EXPECT_EQ(PopQuietRowsWith(k, reinterpret_cast<const double(*)[kPopBands]>(rows.data()), 300, avg, thr, trigger),
                taken)
          << PopBandKernelName(k) << ", trigger " << trigger;
      for (int b = 0; b < kPopBands; ++b)
        EXPECT_EQ(Bits(avg[b]), Bits(want[b])) << PopBandKernelName(k) << ", trigger " << trigger << ", band " << b;
    }
  }
}
