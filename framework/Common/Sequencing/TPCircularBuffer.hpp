#pragma once

#include <atomic>
#include <cstdint>

// A single-producer, single-consumer queue of variable-size records on one circular block of
// memory that is mapped twice in a row, so that a record crossing the end of the block is still
// one contiguous stretch of bytes.
//
// Each record is an 8-byte header (payload size, tag; both signed 32-bit) followed by its
// payload. The producer asks for a slot with `TPCircularBufferUnitHead`, fills it and publishes
// it with `TPCircularBufferUnitProduce`; the consumer reads with `TPCircularBufferUnitTail` and
// releases with `TPCircularBufferUnitConsume`. `fillCount` is the only field both sides write;
// it changes by atomic additions (release) and is read with acquire ordering, so a published
// record is fully visible to the consumer. No operation allocates, locks or waits.
struct TPCircularBuffer {
    TPCircularBuffer() = default;
    TPCircularBuffer(const TPCircularBuffer&) = delete;
    TPCircularBuffer& operator=(const TPCircularBuffer&) = delete;
    ~TPCircularBuffer();

    void* buffer = nullptr;          // the first of the two mappings; null without memory
    std::int32_t length = 0;         // bytes in one mapping
    std::int32_t tail = 0;           // consumer's read position
    std::int32_t head = 0;           // producer's write position
    std::atomic<std::int32_t> fillCount{0}; // bytes published and not yet consumed
};

// Header written in front of every record.
struct TPCircularBufferUnitHeader {
    std::int32_t size; // payload bytes
    std::int32_t tag;  // caller's tag, 0 when none is given
};

inline constexpr std::int32_t kTPCircularBufferHeaderSize = sizeof(TPCircularBufferUnitHeader);

// Maps at least `length` bytes (rounded up to whole memory pages) twice in a row; false when
// the memory cannot be had, leaving the buffer without memory. An earlier mapping is released
// first. Control thread.
bool TPCircularBufferInit(TPCircularBuffer* buffer, std::int32_t length);

// Releases the memory and empties the buffer. Control thread.
void TPCircularBufferCleanup(TPCircularBuffer* buffer);

// The place for a payload of `size` bytes after a header written at `head`, or null when there
// is no memory or less than size + 8 bytes free. Producer.
void* TPCircularBufferUnitHead(TPCircularBuffer* buffer, const std::int32_t* tag, std::int32_t size);

// Publishes the record written at `head`. Producer.
void TPCircularBufferUnitProduce(TPCircularBuffer* buffer);

// The payload of the oldest record, with its tag and size, or null when the buffer is empty or
// has no memory. Consumer.
void* TPCircularBufferUnitTail(TPCircularBuffer* buffer, std::int32_t* tag, std::int32_t* size);

// Releases the oldest record. Consumer.
void TPCircularBufferUnitConsume(TPCircularBuffer* buffer);
