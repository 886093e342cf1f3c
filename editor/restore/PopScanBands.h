// The pop detector's twelve band magnitudes for a run of windows at once, each window one
// sample on from the one before: bit for bit what FftRadix2A of the window (form A, N = 32,
// no imaginary part) and FftMagnitude of bins 2 to 13 give, at a small part of their cost.
#pragma once

constexpr int kPopBands = 12;

// Out[i][b] = |X[b + 2]| of the window Smp[i .. i + 31] (oldest first), for i in
// [0, Count): Smp holds Count + 31 samples.
void PopBandMagnitudes(const double* Smp, int Count, double (*Out)[kPopBands]);

// The forms of the kernel this processor can run, the plain one (kernel 0) first; the tests
// run each of them.
int PopBandKernels();
const char* PopBandKernelName(int Kernel);
void PopBandMagnitudesWith(int Kernel, const double* Smp, int Count, double (*Out)[kPopBands]);

// The scan between triggers: for each row of Mag in turn, while no more than Trigger bands
// exceed AvgMag[b] x ThrVal[b], AvgMag[b] = (AvgMag[b] + Mag[b]) / 2. Returns the rows taken,
// Count when none triggers.
int PopQuietRows(const double (*Mag)[kPopBands], int Count, double* AvgMag, const double* ThrVal, int Trigger);
int PopQuietRowsWith(int Kernel, const double (*Mag)[kPopBands], int Count, double* AvgMag, const double* ThrVal,
                     int Trigger);
