/*
 * Carries variable-size records from one writing thread to one reading thread without splitting
 * them at the wrap. The producer gets a slot, fills it and publishes it; until then the record
 * stays invisible, because only publishing raises the fill count. The consumer looks at the oldest
 * record and then releases it, which gives the space back. Init and cleanup reset both positions,
 * so neither side may be running during them.
 */
#include "framework/Common/Sequencing/TPCircularBuffer.hpp"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Fixed mappings must start on page boundaries, so the second half can only follow the first at a
// whole number of pages. With 4096-byte pages, 5000 becomes 8192, and 0 or less becomes one page.
std::int32_t roundToPages(std::int32_t length)
{
    const long page = sysconf(_SC_PAGESIZE);
    const long pageSize = page > 0 ? page : 4096;
    const long wanted = length > 0 ? length : 1;
    return static_cast<std::int32_t>(((wanted + pageSize - 1) / pageSize) * pageSize);
}

unsigned char* bytes(TPCircularBuffer* buffer) { return static_cast<unsigned char*>(buffer->buffer); }

} // namespace

TPCircularBuffer::~TPCircularBuffer() { TPCircularBufferCleanup(this); }

bool TPCircularBufferInit(TPCircularBuffer* buffer, std::int32_t length)
{
    TPCircularBufferCleanup(buffer);
    const std::int32_t size = roundToPages(length);
    const int fd = memfd_create("velora-record-queue", MFD_CLOEXEC);
    if (fd < 0) return false;
    // A new memory file is empty, and touching mapped pages beyond its end would raise a bus
    // error.
    if (ftruncate(fd, size) != 0) {
        close(fd);
        return false;
    }
    // Reserve twice the size, then map the same memory into both halves.
    void* region = mmap(nullptr, static_cast<std::size_t>(size) * 2, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) {
        close(fd);
        return false;
    }
    auto* base = static_cast<unsigned char*>(region);
    // MAP_FIXED replaces part of the reservation, so no other mapping can take the address in
    // between. MAP_SHARED makes a write through one half visible in the other.
    void* first = mmap(base, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0);
    void* second = first == MAP_FAILED
        ? MAP_FAILED
        : mmap(base + size, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0);
    // The mappings keep the memory alive without the descriptor.
    close(fd);
    if (first == MAP_FAILED || second == MAP_FAILED) {
        munmap(region, static_cast<std::size_t>(size) * 2);
        return false;
    }
    buffer->buffer = region;
    buffer->length = size;
    buffer->tail = 0;
    buffer->head = 0;
    buffer->fillCount.store(0, std::memory_order_release);
    return true;
}

void TPCircularBufferCleanup(TPCircularBuffer* buffer)
{
    if (buffer->buffer != nullptr) munmap(buffer->buffer, static_cast<std::size_t>(buffer->length) * 2);
    buffer->buffer = nullptr;
    buffer->length = 0;
    buffer->tail = 0;
    buffer->head = 0;
    buffer->fillCount.store(0, std::memory_order_release);
}

void* TPCircularBufferUnitHead(TPCircularBuffer* buffer, const std::int32_t* tag, std::int32_t size)
{
    if (buffer->buffer == nullptr || size < 0) return nullptr;
    // The acquire pairs with the release in `TPCircularBufferUnitConsume`: freed bytes are reused
    // only after the consumer has finished with them.
    const std::int32_t space = buffer->length - buffer->fillCount.load(std::memory_order_acquire);
    if (space <= 0 || space < size + kTPCircularBufferHeaderSize) return nullptr;
    const TPCircularBufferUnitHeader header{size, tag != nullptr ? *tag : 0};
    unsigned char* at = bytes(buffer) + buffer->head;
    // Records can have odd sizes, so `head` may be unaligned for the header struct; copying avoids
    // a misaligned access.
    std::memcpy(at, &header, sizeof header);
    return at + kTPCircularBufferHeaderSize;
}

void TPCircularBufferUnitProduce(TPCircularBuffer* buffer)
{
    if (buffer->buffer == nullptr) return;
    const std::int32_t fill = buffer->fillCount.load(std::memory_order_acquire);
    // When the block is full, `head` equals `tail`, and the header there belongs to the oldest
    // unread record.
    if (fill >= buffer->length) return;
    TPCircularBufferUnitHeader header;
    std::memcpy(&header, bytes(buffer) + buffer->head, sizeof header);
    const std::int32_t amount = header.size + kTPCircularBufferHeaderSize;
    // A header that does not fit the free space was never handed out by UnitHead.
    if (header.size < 0 || amount > buffer->length - fill) return;
    // Wraps back into the first mapping: with length 4096, head 4090 and 24 bytes, the new head is
    // 18.
    buffer->head = (buffer->head + amount) % buffer->length;
    buffer->fillCount.fetch_add(amount, std::memory_order_release);
}

void* TPCircularBufferUnitTail(TPCircularBuffer* buffer, std::int32_t* tag, std::int32_t* size)
{
    if (buffer->buffer == nullptr || buffer->fillCount.load(std::memory_order_acquire) <= 0) return nullptr;
    TPCircularBufferUnitHeader header;
    unsigned char* at = bytes(buffer) + buffer->tail;
    std::memcpy(&header, at, sizeof header);
    if (tag != nullptr) *tag = header.tag;
    if (size != nullptr) *size = header.size;
    return at + kTPCircularBufferHeaderSize;
}

void TPCircularBufferUnitConsume(TPCircularBuffer* buffer)
{
    if (buffer->buffer == nullptr) return;
    const std::int32_t fill = buffer->fillCount.load(std::memory_order_acquire);
    if (fill <= 0) return;
    TPCircularBufferUnitHeader header;
    std::memcpy(&header, bytes(buffer) + buffer->tail, sizeof header);
    std::int32_t amount = header.size + kTPCircularBufferHeaderSize;
    if (amount > fill) amount = fill; // never below empty
    // After the subtraction below the producer may overwrite these bytes, so the payload from
    // `TPCircularBufferUnitTail` must not be used any more.
    buffer->tail = (buffer->tail + amount) % buffer->length;
    buffer->fillCount.fetch_sub(amount, std::memory_order_release);
}
