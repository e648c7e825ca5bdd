/*
 * Counts lock and system call entry points used on render threads by defining functions with the C
 * library's own names. Each replacement finds the real function through next, adds to one of two
 * global counters if the caller is a render thread, and forwards the call. A RenderCallWatch
 * remembers both counters when it is made and reports the difference. Sanitizer builds leave the
 * replacements out, so the counters stay at zero there.
 */
#include "support/RenderCallCounter.hpp"

#include "platform/foundation/RenderThread.hpp"

#include <atomic>
#include <cstdarg>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The replacements, next and the answer of renderCallsCounted all hang on this one switch, so they
// cannot disagree.
#define VELORA_COUNT_RENDER_CALLS 1
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>
#endif

namespace {

// Shared by the whole process and never reset, so several watches can overlap without disturbing
// one another.
std::atomic<std::uint64_t> gRenderLocks{0};
std::atomic<std::uint64_t> gRenderCalls{0};

void countLock() noexcept {
    // Relaxed order is enough because the counter guards no other data. The count itself must take
    // no lock, or it would come back into the replacements below.
    if (platform::isRenderThread()) gRenderLocks.fetch_add(1, std::memory_order_relaxed);
}

void countCall() noexcept {
    if (platform::isRenderThread()) gRenderCalls.fetch_add(1, std::memory_order_relaxed);
}

#ifdef VELORA_COUNT_RENDER_CALLS
// The C library's own entry point behind a replacement, looked up on first use. The slot is
// constant-initialised, so no guard (which may itself wait on a futex) runs first.
// Condition variables carry two versions; the plain look-up would give the old one.
template <class F> F next(std::atomic<F>& slot, const char* name, const char* version = nullptr) noexcept {
    // Threads that race here on first use look up the same address and store the same value, so no
    // lock is needed.
    F found = slot.load(std::memory_order_relaxed);
    if (!found) {
        // RTLD_NEXT searches past the object that holds the replacement; an ordinary look-up could
        // return the replacement itself and recurse without end.
        found = reinterpret_cast<F>(version ? ::dlvsym(RTLD_NEXT, name, version) : ::dlsym(RTLD_NEXT, name));
        slot.store(found, std::memory_order_relaxed);
    }
    return found;
}
#endif

} // namespace

namespace testkit {

// A test should ask this before it takes a zero count as proof that nothing was called.
bool renderCallsCounted() noexcept {
#ifdef VELORA_COUNT_RENDER_CALLS
    return true;
#else
    return false;
#endif
}

// With 10 locks counted at the start and 13 now, locks() gives 3. Calls made earlier, during
// set-up for instance, stay out.
RenderCallWatch::RenderCallWatch() noexcept : locksAtStart_(gRenderLocks.load()), callsAtStart_(gRenderCalls.load()) {}

std::uint64_t RenderCallWatch::locks() const noexcept { return gRenderLocks.load() - locksAtStart_; }

std::uint64_t RenderCallWatch::systemCalls() const noexcept { return gRenderCalls.load() - callsAtStart_; }

} // namespace testkit

#ifdef VELORA_COUNT_RENDER_CALLS

// Replacements: each counts, then calls the C library's own.
extern "C" {

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    // Each replacement has a slot of its own, typed with the signature of the function it stands
    // for.
    static std::atomic<int (*)(pthread_mutex_t*)> slot{nullptr};
    const auto real = next(slot, "pthread_mutex_lock");
    // Counted before the real call, so a lock that blocks is already in the count while the thread
    // waits.
    countLock();
    // Nothing runs after the real function, so its result and errno reach the caller unchanged.
    // The same holds for the other replacements.
    return real(mutex);
}

int pthread_mutex_trylock(pthread_mutex_t* mutex) {
    static std::atomic<int (*)(pthread_mutex_t*)> slot{nullptr};
    const auto real = next(slot, "pthread_mutex_trylock");
    // An attempt counts even when the mutex turns out to be busy.
    countLock();
    return real(mutex);
}

int pthread_mutex_timedlock(pthread_mutex_t* mutex, const struct timespec* until) {
    static std::atomic<int (*)(pthread_mutex_t*, const struct timespec*)> slot{nullptr};
    const auto real = next(slot, "pthread_mutex_timedlock");
    // One that times out counts as well.
    countLock();
    return real(mutex, until);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
    static std::atomic<int (*)(pthread_rwlock_t*)> slot{nullptr};
    const auto real = next(slot, "pthread_rwlock_rdlock");
    countLock();
    return real(lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
    static std::atomic<int (*)(pthread_rwlock_t*)> slot{nullptr};
    const auto real = next(slot, "pthread_rwlock_wrlock");
    countLock();
    return real(lock);
}

int pthread_spin_lock(pthread_spinlock_t* lock) {
    static std::atomic<int (*)(pthread_spinlock_t*)> slot{nullptr};
    const auto real = next(slot, "pthread_spin_lock");
    countLock();
    return real(lock);
}

int sem_wait(sem_t* semaphore) {
    static std::atomic<int (*)(sem_t*)> slot{nullptr};
    const auto real = next(slot, "sem_wait");
    // Taking a semaphore can block like taking a mutex, so it goes to the lock counter, while
    // posting one goes to the call counter.
    countLock();
    return real(semaphore);
}

int sem_post(sem_t* semaphore) {
    static std::atomic<int (*)(sem_t*)> slot{nullptr};
    const auto real = next(slot, "sem_post");
    // The counter measures uses of the entry point, whether or not the library has to enter the
    // kernel: a post with nobody waiting still adds one.
    countCall();
    return real(semaphore);
}

int pthread_cond_signal(pthread_cond_t* condition) {
    static std::atomic<int (*)(pthread_cond_t*)> slot{nullptr};
    // The version must be the one the program's condition variables were set up for, as the old
    // and new implementations lay them out differently.
    const auto real = next(slot, "pthread_cond_signal", "GLIBC_2.3.2");
    countCall();
    return real(condition);
}

int pthread_cond_broadcast(pthread_cond_t* condition) {
    static std::atomic<int (*)(pthread_cond_t*)> slot{nullptr};
    const auto real = next(slot, "pthread_cond_broadcast", "GLIBC_2.3.2");
    countCall();
    return real(condition);
}

int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex) {
    static std::atomic<int (*)(pthread_cond_t*, pthread_mutex_t*)> slot{nullptr};
    const auto real = next(slot, "pthread_cond_wait", "GLIBC_2.3.2");
    // A wait adds one to the call counter; locking the mutex beforehand was counted on its own by
    // pthread_mutex_lock.
    countCall();
    return real(condition, mutex);
}

int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* until) {
    static std::atomic<int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*)> slot{nullptr};
    const auto real = next(slot, "pthread_cond_timedwait", "GLIBC_2.3.2");
    countCall();
    return real(condition, mutex, until);
}

ssize_t write(int descriptor, const void* data, size_t size) {
    static std::atomic<ssize_t (*)(int, const void*, size_t)> slot{nullptr};
    const auto real = next(slot, "write");
    // Sees calls that are bound to this name; output the C library writes internally, such as a
    // stdio flush, does not pass through here.
    countCall();
    return real(descriptor, data, size);
}

ssize_t writev(int descriptor, const struct iovec* parts, int count) {
    static std::atomic<ssize_t (*)(int, const struct iovec*, int)> slot{nullptr};
    const auto real = next(slot, "writev");
    countCall();
    return real(descriptor, parts, count);
}

ssize_t read(int descriptor, void* data, size_t size) {
    static std::atomic<ssize_t (*)(int, void*, size_t)> slot{nullptr};
    const auto real = next(slot, "read");
    countCall();
    return real(descriptor, data, size);
}

ssize_t send(int socket, const void* data, size_t size, int flags) {
    static std::atomic<ssize_t (*)(int, const void*, size_t, int)> slot{nullptr};
    const auto real = next(slot, "send");
    countCall();
    return real(socket, data, size, flags);
}

int nanosleep(const struct timespec* span, struct timespec* left) {
    static std::atomic<int (*)(const struct timespec*, struct timespec*)> slot{nullptr};
    const auto real = next(slot, "nanosleep");
    // Counted once per call, however long the sleep is.
    countCall();
    return real(span, left);
}

int usleep(useconds_t span) {
    static std::atomic<int (*)(useconds_t)> slot{nullptr};
    const auto real = next(slot, "usleep");
    countCall();
    return real(span);
}

int sched_yield() {
    static std::atomic<int (*)()> slot{nullptr};
    const auto real = next(slot, "sched_yield");
    countCall();
    return real();
}

// The atomic waits and wake-ups of the C++ library reach the kernel through here.
long syscall(long number, ...) {
    // The slot keeps the variadic type, so the real function is called with the convention it was
    // declared with.
    static std::atomic<long (*)(long, ...)> slot{nullptr};
    const auto real = next(slot, "syscall");
    std::va_list list;
    va_start(list, number);
    // A Linux system call takes at most six arguments. All six places are forwarded as longs
    // whatever the number, and the kernel looks only at those the call uses; a futex wake, for
    // one, needs just the first three.
    long a[6];
    for (long& value : a) value = va_arg(list, long);
    va_end(list);
    countCall();
    return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

} // extern "C"

#endif
