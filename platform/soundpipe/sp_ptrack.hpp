#pragma once

#include "platform/foundation/FFT.hpp"
#include "platform/soundpipe/sp_data.hpp"

#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

// Pitch tracker module: follows the fundamental frequency and the amplitude of a signal fed
// one sample at a time, by the spectral-peak method of Puckette, Apel and Zicarelli
// ("Real-time audio analysis tools for Pd and MSP", ICMC 1998). Every hop it takes the last
// two hops of input through a Hann window and a zero-padded real FFT, picks the strongest
// spectral peaks (local maxima, their frequency and height refined by a parabola through the
// log magnitudes), and matches harmonic series to them: each peak and its lower
// subharmonics propose a fundamental, a proposal scores the heights of the peaks lying near
// its harmonics (lower harmonics weigh more), and the best proposal, refined by the peaks it
// explains, is the frequency.
//
// The amplitude is the RMS of the analysed two hops. The frequency keeps its last value
// while no peak stands out (silence or near-silence); it starts at 0.
//
// Hop sizes run from kMinimumHop to kMaximumHop samples, peak counts from 1 to kMaximumPeaks.
// Everything is allocated by `init` (control thread); `compute` allocates, locks and waits
// for nothing and runs the analysis on the sample that completes a hop.
struct sp_ptrack {
    static constexpr int kMinimumHop = 64;
    static constexpr int kMaximumHop = 16384;
    static constexpr int kMaximumPeaks = 100;

    struct Peak {
        float frequency;
        float height; // magnitude of the windowed spectrum at the peak
    };

    int hopSize = 0;
    int windowSize = 0;
    int peakCount = 0;
    double sampleRate = 0.0;
    std::unique_ptr<platform::FFT> fft;
    std::vector<float> history; // the last windowSize samples, circular
    std::vector<float> window;  // Hann window
    std::vector<float> frame;   // windowed and zero-padded analysis input
    std::vector<std::complex<float>> bins;
    std::vector<float> magnitudes;
    std::vector<Peak> peaks; // the strongest peaks of the last analysis, strongest first
    int peaksFound = 0;
    int writeIndex = 0;
    int sinceAnalysis = 0;
    float frequency = 0.0f;
    float amplitude = 0.0f;
};

// Creates an uninitialised tracker into *p. Control thread.
int sp_ptrack_create(sp_ptrack** p);
// Frees *p and sets it to null; a null tracker is ignored. Control thread.
int sp_ptrack_destroy(sp_ptrack** p);
// Sets the tracker up for `hopSize` samples per analysis and `peakCount` peaks at the data
// record's rate; SP_NOT_OK, with the tracker left as it was, for values out of range or
// without memory. Control thread.
int sp_ptrack_init(sp_data* sp, sp_ptrack* p, int hopSize, int peakCount);
// Takes one input sample and writes the current frequency (Hz) and amplitude estimates;
// an uninitialised tracker writes 0 and 0. Render thread.
int sp_ptrack_compute(sp_data* sp, sp_ptrack* p, const SPFLOAT* in, SPFLOAT* frequency, SPFLOAT* amplitude);
