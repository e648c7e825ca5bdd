#include "platform/foundation/FFT.hpp"

#include "platform/foundation/OSLog.hpp"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <mutex>

namespace platform {

namespace {

// FFTW's planner and plan destruction are not thread-safe; every plan of the process is
// made and destroyed under this lock.
std::mutex& plannerLock() {
    static std::mutex lock;
    return lock;
}

const OSLog& fftLog() {
    static const OSLog log("org.velora.platform", "FFT");
    return log;
}

// Estimated plans: planning takes microseconds, and the same size always gets the same
// algorithm, so the same input gives the same samples in every run (measured plans can
// differ from run to run in their rounding).
constexpr unsigned kPlanningFlags = FFTW_ESTIMATE;

fftwf_complex* asFFTW(FFT::Complex* p) noexcept { return reinterpret_cast<fftwf_complex*>(p); }

// True when FFTW may run a plan made on its own aligned buffers on `p`.
bool aligned(const void* p) noexcept { return fftwf_alignment_of(static_cast<float*>(const_cast<void*>(p))) == 0; }

bool overlap(const void* a, std::size_t aBytes, const void* b, std::size_t bBytes) noexcept {
    const auto* x = static_cast<const char*>(a);
    const auto* y = static_cast<const char*>(b);
    return x < y + bBytes && y < x + aBytes;
}

} // namespace

struct FFT::Plans {
    float* real = nullptr;
    Complex* complexIn = nullptr;
    Complex* complexOut = nullptr;
    fftwf_plan forwardReal = nullptr;
    fftwf_plan inverseReal = nullptr;
    fftwf_plan forwardComplex = nullptr;
    fftwf_plan inverseComplex = nullptr;

    explicit Plans(std::size_t n) {
        const int points = static_cast<int>(n);
        real = fftwf_alloc_real(n);
        complexIn = reinterpret_cast<Complex*>(fftwf_alloc_complex(n));
        complexOut = reinterpret_cast<Complex*>(fftwf_alloc_complex(n));
        const std::lock_guard lock(plannerLock());
        forwardReal = fftwf_plan_dft_r2c_1d(points, real, asFFTW(complexOut), kPlanningFlags);
        inverseReal = fftwf_plan_dft_c2r_1d(points, asFFTW(complexIn), real, kPlanningFlags);
        forwardComplex = fftwf_plan_dft_1d(points, asFFTW(complexIn), asFFTW(complexOut),
                                           FFTW_FORWARD, kPlanningFlags);
        inverseComplex = fftwf_plan_dft_1d(points, asFFTW(complexIn), asFFTW(complexOut),
                                           FFTW_BACKWARD, kPlanningFlags);
    }

    ~Plans() {
        {
            const std::lock_guard lock(plannerLock());
            for (fftwf_plan plan : {forwardReal, inverseReal, forwardComplex, inverseComplex})
                if (plan) fftwf_destroy_plan(plan);
        }
        fftwf_free(real);
        fftwf_free(complexIn);
        fftwf_free(complexOut);
    }

    bool complete() const noexcept {
        return real && complexIn && complexOut && forwardReal && inverseReal && forwardComplex &&
               inverseComplex;
    }
};

std::unique_ptr<FFT> FFT::create(std::size_t size) {
    if (size < kMinimumSize || size > kMaximumSize || !std::has_single_bit(size)) {
        os_log_with_type(fftLog(), OSLogType::error,
                         "FFT size %zu refused: the size is a power of two from %zu to %zu", size,
                         kMinimumSize, kMaximumSize);
        return nullptr;
    }
    std::unique_ptr<FFT> fft(new FFT(size));
    if (!fft->plans_->complete()) {
        os_log_with_type(fftLog(), OSLogType::error, "FFT of %zu points: FFTW made no plan", size);
        return nullptr;
    }
    return fft;
}

FFT::FFT(std::size_t size) : size_(size), plans_(std::make_unique<Plans>(size)) {}

FFT::~FFT() = default;

bool FFT::forwardReal(std::span<const float> input, std::span<Complex> bins) noexcept {
    if (input.size() != size_ || bins.size() != binCount()) return false;
    const float* in = input.data();
    if (!aligned(in)) {
        std::copy(input.begin(), input.end(), plans_->real);
        in = plans_->real;
    }
    Complex* out = aligned(bins.data()) ? bins.data() : plans_->complexOut;
    fftwf_execute_dft_r2c(plans_->forwardReal, const_cast<float*>(in), asFFTW(out));
    if (out != bins.data()) std::copy_n(out, bins.size(), bins.begin());
    return true;
}

bool FFT::inverseReal(std::span<const Complex> bins, std::span<float> output) noexcept {
    if (bins.size() != binCount() || output.size() != size_) return false;
    // The inverse real transform overwrites its input: it runs on a copy of the bins.
    std::copy(bins.begin(), bins.end(), plans_->complexIn);
    float* out = aligned(output.data()) ? output.data() : plans_->real;
    fftwf_execute_dft_c2r(plans_->inverseReal, asFFTW(plans_->complexIn), out);
    if (out != output.data()) std::copy_n(out, size_, output.begin());
    return true;
}

bool FFT::forwardComplex(std::span<const Complex> input, std::span<Complex> output) noexcept {
    return complexTransform(plans_->forwardComplex, input, output);
}

bool FFT::inverseComplex(std::span<const Complex> input, std::span<Complex> output) noexcept {
    return complexTransform(plans_->inverseComplex, input, output);
}

bool FFT::complexTransform(fftwf_plan_s* plan, std::span<const Complex> input, std::span<Complex> output) noexcept {
    if (input.size() != size_ || output.size() != size_) return false;
    const std::size_t bytes = size_ * sizeof(Complex);
    const Complex* in = input.data();
    // The plans run out of place: an input that shares memory with the output is copied first.
    if (!aligned(in) || overlap(in, bytes, output.data(), bytes)) {
        std::copy(input.begin(), input.end(), plans_->complexIn);
        in = plans_->complexIn;
    }
    Complex* out = aligned(output.data()) ? output.data() : plans_->complexOut;
    fftwf_execute_dft(plan, asFFTW(const_cast<Complex*>(in)), asFFTW(out));
    if (out != output.data()) std::copy_n(out, size_, output.begin());
    return true;
}

} // namespace platform
