/*
 * Records a rendering into a buffer sized once at creation, so adding a sample is just a bounds
 * check and a store, and hashes the whole buffer when asked to compare.
 */
#include "platform/soundpipe/sp_test.hpp"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <md5.h>

int sp_test_create(sp_test** t, std::uint32_t n)
{
    if (t == nullptr) return SP_NOT_OK;
    // Owned here until release, so a failed allocation of the samples frees the module and leaves
    // *t as it was.
    auto test = std::unique_ptr<sp_test>(new (std::nothrow) sp_test());
    if (!test) return SP_NOT_OK;
    try {
        test->samples.assign(n, 0.0f);
    } catch (const std::bad_alloc&) {
        return SP_NOT_OK;
    }
    test->size = n;
    *t = test.release();
    return SP_OK;
}

int sp_test_destroy(sp_test** t)
{
    if (t == nullptr || *t == nullptr) return SP_OK;
    std::unique_ptr<sp_test> owned(*t);
    *t = nullptr;
    return SP_OK;
}

int sp_test_add_sample(sp_test* t, float sample)
{
    if (t == nullptr || t->pos >= t->size) return SP_NOT_OK;
    t->samples[t->pos++] = sample;
    return SP_OK;
}

int sp_test_compare(sp_test* t, const char* expected)
{
    if (t == nullptr) return SP_NOT_OK;
    MD5_CTX context;
    MD5Init(&context);
    if (!t->samples.empty())
        MD5Update(&context, reinterpret_cast<const std::uint8_t*>(t->samples.data()), t->samples.size() * sizeof(float));
    std::uint8_t digest[MD5_DIGEST_LENGTH];
    MD5Final(digest, &context);
    // Size 3 fits two digits and a terminator, which the next pair overwrites; the last pair
    // starts at 30 and ends the text at md5[32].
    for (int i = 0; i < MD5_DIGEST_LENGTH; ++i) std::snprintf(t->md5 + 2 * i, 3, "%02x", digest[i]);
    return expected != nullptr && std::strcmp(t->md5, expected) == 0 ? SP_OK : SP_NOT_OK;
}
