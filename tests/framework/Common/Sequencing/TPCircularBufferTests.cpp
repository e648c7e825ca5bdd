/*
 * Checks a queue that passes tagged records from one producer to one consumer through a fixed
 * block of memory. The producer asks for a slot at the head, fills it and then makes it visible;
 * the consumer looks at the oldest record at the tail and then frees it. The push() helper does
 * the producer's steps with contents derived from a serial number, so a torn or misplaced record
 * shows. A 144-byte record takes 152 bytes in the queue, with its header.
 */
#include "framework/Common/Sequencing/TPCircularBuffer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

struct Record {
    std::uint32_t serial;
    std::array<unsigned char, 140> fill;
};
static_assert(sizeof(Record) == 144);

bool push(TPCircularBuffer& q, std::uint32_t serial, std::int32_t tag = 0)
{
    // A null slot means there is no room; nothing has been produced then, and the caller may try
    // again with the same serial.
    void* slot = TPCircularBufferUnitHead(&q, &tag, sizeof(Record));
    if (slot == nullptr) return false;
    Record r{serial, {}};
    r.fill.fill(static_cast<unsigned char>(serial));
    // The bytes have to be in place before the record is produced, since the consumer may read it
    // from then on.
    std::memcpy(slot, &r, sizeof r);
    TPCircularBufferUnitProduce(&q);
    return true;
}

TEST(TPCircularBuffer, LengthIsRoundedUpToWholePages)
{
    TPCircularBuffer q;
    ASSERT_TRUE(TPCircularBufferInit(&q, 4608));
    const long page = sysconf(_SC_PAGESIZE);
    EXPECT_GE(q.length, 4608);
    EXPECT_EQ(q.length % page, 0);
    // The rounding adds less than one page: with pages of 4096 bytes, 4608 becomes 8192.
    EXPECT_LT(q.length, 4608 + page);
}

TEST(TPCircularBuffer, RecordsComeOutInOrderWithTheirHeaders)
{
    TPCircularBuffer q;
    ASSERT_TRUE(TPCircularBufferInit(&q, 4608));
    EXPECT_EQ(TPCircularBufferUnitTail(&q, nullptr, nullptr), nullptr);
    ASSERT_TRUE(push(q, 1, 7));
    ASSERT_TRUE(push(q, 2));
    EXPECT_EQ(q.fillCount.load(), 2 * (144 + 8));

    std::int32_t tag = -1;
    std::int32_t size = -1;
    auto* first = static_cast<Record*>(TPCircularBufferUnitTail(&q, &tag, &size));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->serial, 1u);
    EXPECT_EQ(tag, 7);
    EXPECT_EQ(size, 144);
    TPCircularBufferUnitConsume(&q);
    auto* second = static_cast<Record*>(TPCircularBufferUnitTail(&q, &tag, nullptr));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->serial, 2u);
    EXPECT_EQ(tag, 0);
    TPCircularBufferUnitConsume(&q);
    EXPECT_EQ(q.fillCount.load(), 0);
    TPCircularBufferUnitConsume(&q); // empty: nothing, never below 0
    EXPECT_EQ(q.fillCount.load(), 0);
}

TEST(TPCircularBuffer, FullBufferRefusesASlotUntilTheOldestRecordIsConsumed)
{
    TPCircularBuffer q;
    ASSERT_TRUE(TPCircularBufferInit(&q, 4608));
    // In a block of 8192 bytes 53 records take 8056, and the 136 left are too few for another 152.
    const std::int32_t capacity = q.length / (144 + 8);
    for (std::int32_t i = 0; i < capacity; ++i) ASSERT_TRUE(push(q, static_cast<std::uint32_t>(i))) << i;
    EXPECT_FALSE(push(q, 999));
    EXPECT_LE(q.fillCount.load(), q.length);
    TPCircularBufferUnitConsume(&q);
    EXPECT_TRUE(push(q, 1000));
}

// Fixed 152-byte records do not divide the page-sized block, so they wrap at every byte
// position in turn; each must read back whole through the second mapping.
TEST(TPCircularBuffer, RecordsCrossingTheEndOfTheBlockStayContiguous)
{
    TPCircularBuffer q;
    ASSERT_TRUE(TPCircularBufferInit(&q, 4608));
    int crossings = 0;
    for (std::uint32_t serial = 0; serial < 2000; ++serial) {
        const std::int32_t before = q.head;
        ASSERT_TRUE(push(q, serial));
        // In a block of 8192 bytes the 2000 records, 304000 bytes in all, pass the end about 37
        // times.
        if (before + 152 > q.length) ++crossings;
        auto* r = static_cast<Record*>(TPCircularBufferUnitTail(&q, nullptr, nullptr));
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->serial, serial);
        for (unsigned char b : r->fill) ASSERT_EQ(b, static_cast<unsigned char>(serial)) << serial;
        TPCircularBufferUnitConsume(&q);
    }
    EXPECT_GT(crossings, 10);
}

TEST(TPCircularBuffer, ProducerAndConsumerThreadsPassEveryRecordIntact)
{
    TPCircularBuffer q;
    ASSERT_TRUE(TPCircularBufferInit(&q, 4608));
    constexpr std::uint32_t kCount = 200000;
    std::thread producer([&] {
        for (std::uint32_t i = 0; i < kCount;) {
            // The serial moves on only after a successful push, so a full queue delays a record
            // but skips none.
            if (push(q, i)) ++i;
            else std::this_thread::yield();
        }
    });
    std::uint32_t expected = 0;
    bool intact = true;
    while (expected < kCount) {
        auto* r = static_cast<Record*>(TPCircularBufferUnitTail(&q, nullptr, nullptr));
        if (r == nullptr) {
            std::this_thread::yield();
            continue;
        }
        // The last fill byte shows that the record is complete. A failure is kept in a flag,
        // because an ASSERT would leave the function with the producer still joinable, and
        // destroying such a thread ends the program.
        intact = intact && r->serial == expected && r->fill[139] == static_cast<unsigned char>(expected);
        TPCircularBufferUnitConsume(&q);
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(intact);
    EXPECT_EQ(q.fillCount.load(), 0);
}

TEST(TPCircularBuffer, BufferWithoutMemoryRefusesEverything)
{
    TPCircularBuffer q;
    // No init call was made, so there is no block: both lookups give null, and produce and consume
    // leave the fill count at 0.
    EXPECT_EQ(TPCircularBufferUnitHead(&q, nullptr, 8), nullptr);
    TPCircularBufferUnitProduce(&q);
    EXPECT_EQ(TPCircularBufferUnitTail(&q, nullptr, nullptr), nullptr);
    TPCircularBufferUnitConsume(&q);
    EXPECT_EQ(q.fillCount.load(), 0);
}

} // namespace
