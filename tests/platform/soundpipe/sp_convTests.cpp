/*
 * Tests a partitioned convolution against the plain sum over the response. boundTable() puts a
 * response into a table, sp_conv_init ties a module to that table and a partition size, and
 * sp_conv_compute then takes and returns one sample at a time. The output lags the direct result
 * by one partition. Other tests cover refused sizes, which must leave a silent but callable
 * module, and two modules reading one table on a render thread.
 */
#include "platform/soundpipe/sp_conv.hpp"

#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

namespace {

// A table bound to a malloc'd copy of `samples`.
sp_ftbl* boundTable(sp_data* sp, const std::vector<float>& samples) {
    // Callers release the table with sp_ftbl_destroy and do not free this buffer themselves.
    auto* buffer = static_cast<float*>(std::malloc(samples.size() * sizeof(float)));
    std::copy(samples.begin(), samples.end(), buffer);
    sp_ftbl* ft = nullptr;
    EXPECT_EQ(sp_ftbl_bind(sp, &ft, buffer, samples.size()), SP_OK);
    return ft;
}

// The same seed repeats the same sequence, so a failure can be reproduced; the callers give
// response and input different seeds to keep them unrelated.
std::vector<float> noise(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v) x = u(random);
    return v;
}

// The direct convolution of `x` with `h`, in double precision.
std::vector<double> directConvolution(const std::vector<float>& x, const std::vector<float>& h) {
    std::vector<double> y(x.size(), 0.0);
    // The bound j <= t treats the input before the start as silence and keeps the unsigned t - j
    // from wrapping. With h = {1, 0.5} and x = {1, 1} the result is 1, 1.5.
    for (std::size_t t = 0; t < x.size(); ++t)
        for (std::size_t j = 0; j < h.size() && j <= t; ++j) y[t] += static_cast<double>(h[j]) * x[t - j];
    return y;
}

TEST(SpConv, equalsTheDirectConvolutionOnePartitionLate) {
    struct Case {
        const char* name;
        float partition;
        std::size_t responseLength;
    };
    // The lengths leave partitions partly filled: 37 samples in fours need ten with one sample in
    // the last, and 1000 in blocks of 256 need four with 232 in the last.
    const Case cases[] = {
        {"smallest partition", 4, 37},      {"response shorter than a partition", 64, 10},
        {"many partitions", 16, 500},       {"uneven last partition", 256, 1000},
        {"single sample response", 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sp_data sp;
        const auto h = noise(c.responseLength, 1);
        sp_ftbl* ft = boundTable(&sp, h);
        sp_conv* conv = nullptr;
        ASSERT_EQ(sp_conv_create(&conv), SP_OK);
        ASSERT_EQ(sp_conv_init(&sp, conv, ft, c.partition), SP_OK);
        const auto x = noise(3000, 2);
        const auto expected = directConvolution(x, h);
        const auto latency = static_cast<std::size_t>(c.partition);
        double worst = 0;
        for (std::size_t t = 0; t < x.size(); ++t) {
            float out = 0;
            sp_conv_compute(&sp, conv, &x[t], &out);
            // Until one full partition has come in the output must be 0; after that it is the
            // direct result from `latency` samples earlier.
            const double want = t >= latency ? expected[t - latency] : 0.0;
            worst = std::max(worst, std::abs(out - want));
        }
        // The allowance grows with the root of the response length, as summed rounding errors tend
        // to: about 0.006 for 1000 samples.
        EXPECT_LT(worst, 2e-4 * std::sqrt(static_cast<double>(c.responseLength)));
        sp_conv_destroy(&conv);
        sp_ftbl_destroy(&ft);
    }
}

TEST(SpConv, refusesPartitionSizesOtherThanPowersOfTwoFromFourAndGivesSilence) {
    // 65536 is a power of two and is still refused, so the sizes also have an upper bound. 4.5,
    // NaN and infinity have no exact integer value and must be caught as well.
    const float sizes[] = {0, 2, 3, 6, 100, 65536, -8, 4.5f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()};
    sp_data sp;
    sp_ftbl* ft = boundTable(&sp, {1.0f, 0.5f});
    for (float size : sizes) {
        SCOPED_TRACE(size);
        // A new capture in each pass, so a message from an earlier size cannot satisfy the check.
        platform::CapturedLog log;
        sp_conv* conv = nullptr;
        ASSERT_EQ(sp_conv_create(&conv), SP_OK);
        EXPECT_EQ(sp_conv_init(&sp, conv, ft, size), SP_NOT_OK);
        const auto messages = log.messages();
        EXPECT_NE(std::find(messages.begin(), messages.end(), "conv: invalid partition size."), messages.end());
        // Starting from 5 shows that compute really writes the zero and does not just leave the
        // output alone.
        float in = 1.0f, out = 5.0f;
        for (int i = 0; i < 100; ++i) {
            sp_conv_compute(&sp, conv, &in, &out);
            ASSERT_EQ(out, 0.0f);
        }
        sp_conv_destroy(&conv);
    }
    sp_conv* conv = nullptr;
    sp_conv_create(&conv);
    EXPECT_EQ(sp_conv_init(&sp, conv, nullptr, 64), SP_NOT_OK);
    sp_conv_destroy(&conv);
    sp_ftbl_destroy(&ft);
}

TEST(SpConv, twoModulesShareOneTableInPlaceAndComputeWithoutAllocating) {
    sp_data sp;
    const auto h = noise(300, 3);
    sp_ftbl* ft = boundTable(&sp, h);
    const float* samples = ft->tbl;
    sp_conv* a = nullptr;
    sp_conv* b = nullptr;
    sp_conv_create(&a);
    sp_conv_create(&b);
    ASSERT_EQ(sp_conv_init(&sp, a, ft, 32), SP_OK);
    ASSERT_EQ(sp_conv_init(&sp, b, ft, 32), SP_OK);
    EXPECT_EQ(ft->tbl, samples);
    const auto x = noise(2000, 4);
    // The output buffers are allocated before the watch starts, so that what it counts comes from
    // the compute loop.
    std::vector<float> outA(x.size()), outB(x.size());
    {
        testkit::RenderAllocationWatch watch;
        platform::RenderThreadScope render;
        for (std::size_t t = 0; t < x.size(); ++t) {
            sp_conv_compute(&sp, a, &x[t], &outA[t]);
            sp_conv_compute(&sp, b, &x[t], &outB[t]);
        }
        EXPECT_EQ(watch.allocations() + watch.releases(), 0u);
    }
    // Exact equality shows that the modules share only the response: if they also shared running
    // state, the interleaved calls would disturb each other.
    EXPECT_EQ(outA, outB);
    sp_conv_destroy(&a);
    sp_conv_destroy(&b);
    // The table outlives the modules and still holds the response.
    EXPECT_EQ(ft->tbl[299], h[299]);
    sp_ftbl_destroy(&ft);
}

}  // namespace
