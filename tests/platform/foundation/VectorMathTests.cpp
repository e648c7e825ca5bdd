#include "platform/foundation/VectorMath.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Every length around the four-wide steps, contiguous and strided, against the plain loops,
// bit for bit; the elements past the end stay untouched.
TEST(VectorMath, ElementwiseRoutinesMatchThePlainLoopsAtEveryLengthAndStride) {
    for (const std::ptrdiff_t stride : {1, 2}) {
        for (std::size_t n = 0; n <= 11; ++n) {
            SCOPED_TRACE(testing::Message() << "n " << n << " stride " << stride);
            const std::size_t size = 13 * static_cast<std::size_t>(stride);
            std::vector<float> a(size), b(size), c(size);
            for (std::size_t i = 0; i < size; ++i) {
                a[i] = 0.37f * static_cast<float>(i) - 1.1f;
                b[i] = 1.0f / (1.0f + static_cast<float>(i));
                c[i] = 0.5f - 0.01f * static_cast<float>(i * i);
            }
            const float scalar = 0.8125f;
            std::vector<float> product(c), scaled(c), summed(c), cleared(c);
            vDSP_vmul(a.data(), stride, b.data(), stride, product.data(), stride, n);
            vDSP_vsmul(a.data(), stride, &scalar, scaled.data(), stride, n);
            vDSP_vsma(a.data(), stride, &scalar, c.data(), stride, summed.data(), stride, n);
            vDSP_vclr(cleared.data(), stride, n);
            for (std::size_t i = 0; i < size; ++i) {
                const bool inside = i % static_cast<std::size_t>(stride) == 0 && i / static_cast<std::size_t>(stride) < n;
                const float p = a[i] * scalar;
                EXPECT_EQ(product[i], inside ? a[i] * b[i] : c[i]) << i;
                EXPECT_EQ(scaled[i], inside ? p : c[i]) << i;
                EXPECT_EQ(summed[i], inside ? p + c[i] : c[i]) << i;
                EXPECT_EQ(cleared[i], inside ? 0.0f : c[i]) << i;
            }
        }
    }
    // In place: the output may be an input.
    std::vector<float> x{1, 2, 3, 4, 5}, y{2, 2, 2, 2, 2};
    const float two = 2;
    vDSP_vsma(x.data(), 1, &two, y.data(), 1, y.data(), 1, x.size());
    EXPECT_EQ(y, (std::vector<float>{4, 6, 8, 10, 12}));
    vDSP_vmul(x.data(), 1, x.data(), 1, x.data(), 1, x.size());
    EXPECT_EQ(x, (std::vector<float>{1, 4, 9, 16, 25}));
}

// The largest magnitude and the clip, at every length around the four-wide steps and with the
// extreme in every position, against independently stated answers; NaNs are passed over by
// the magnitude and kept by the clip, infinities are the largest and are clipped.
TEST(VectorMath, LargestMagnitudeAndClipHoldAtEveryLengthPositionAndSpecialValue) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    float none = -1.0f;
    vDSP_maxmgv(nullptr, 1, &none, 0);
    EXPECT_EQ(none, 0.0f);
    for (const std::ptrdiff_t stride : {1, 3}) {
        for (std::size_t n = 1; n <= 13; ++n) {
            for (std::size_t at = 0; at < n; ++at) {
                SCOPED_TRACE(testing::Message() << "n " << n << " at " << at << " stride " << stride);
                std::vector<float> a(n * static_cast<std::size_t>(stride), 100.0f); // gaps hold 100
                for (std::size_t i = 0; i < n; ++i) a[i * static_cast<std::size_t>(stride)] = i % 2 ? -0.25f : 0.5f;
                a[at * static_cast<std::size_t>(stride)] = -7.5f;
                float largest = 0.0f;
                vDSP_maxmgv(a.data(), stride, &largest, n);
                EXPECT_EQ(largest, 7.5f);
                a[at * static_cast<std::size_t>(stride)] = nan;
                vDSP_maxmgv(a.data(), stride, &largest, n);
                EXPECT_EQ(largest, n == 1 ? 0.0f : (n == 2 && at == 0 ? 0.25f : 0.5f));
                a[at * static_cast<std::size_t>(stride)] = -inf;
                vDSP_maxmgv(a.data(), stride, &largest, n);
                EXPECT_EQ(largest, inf);
            }
        }
    }
    const std::vector<float> x{-3.0f, -1.0f, -0.5f, -0.0f, 0.0f, 0.75f, 1.0f, 1.5f, nan, inf, -inf, 0.25f, 2.0f};
    const std::vector<float> want{-1.0f, -1.0f, -0.5f, -0.0f, 0.0f, 0.75f, 1.0f, 1.0f, nan, 1.0f, -1.0f, 0.25f, 1.0f};
    for (std::size_t n = 0; n <= x.size(); ++n) {
        std::vector<float> y(x.size(), 42.0f), inPlace(x);
        const float low = -1.0f, high = 1.0f;
        vDSP_vclip(x.data(), 1, &low, &high, y.data(), 1, n);
        vDSP_vclip(inPlace.data(), 1, &low, &high, inPlace.data(), 1, n);
        // The same value, NaN for NaN and the sign of a zero included.
        auto same = [](float a, float b) {
            return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b);
        };
        for (std::size_t i = 0; i < x.size(); ++i) {
            const float expected = i < n ? want[i] : 42.0f;
            EXPECT_TRUE(same(y[i], expected)) << "n " << n << " i " << i << ": " << y[i];
            EXPECT_TRUE(same(inPlace[i], i < n ? want[i] : x[i])) << "in place, n " << n << " i " << i;
        }
    }
}

} // namespace
