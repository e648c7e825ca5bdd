#include "platform/foundation/VectorMath.hpp"

#include <gtest/gtest.h>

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

} // namespace
