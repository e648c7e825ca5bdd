/*
 * Checks a voice synthesiser built from tract and nose sections: its size at several rates, its
 * silence or noise without voicing, and which fields survive init. Tract holds the module and its
 * data record for the length of a test, and run() collects one output per compute call. Compute
 * gets a null input because these tests drive the module through its fields alone.
 */
#include "platform/soundpipe/sp_vocwrapper.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Tract {
    sp_data* sp = nullptr;
    sp_vocwrapper* p = nullptr;
    explicit Tract(int rate = 44100) {
        sp_create(&sp);
        // The rate must be in place before init, which derives the section counts from it.
        sp->sr = rate;
        sp_vocwrapper_create(&p);
        EXPECT_EQ(sp_vocwrapper_init(sp, p), SP_OK);
    }
    ~Tract() {
        // The module goes first and the record it was initialised with second, the reverse of
        // their creation.
        sp_vocwrapper_destroy(&p);
        sp_destroy(&sp);
    }
    std::vector<float> run(std::size_t frames) {
        std::vector<float> out(frames);
        for (float& x : out) sp_vocwrapper_compute(sp, p, nullptr, &x);
        return out;
    }
};

TEST(sp_vocwrapper, TheTractAndNoseHaveSectionsInProportionToTheRate) {
    struct Case { int rate, sections, nose; };
    // The counts scale from 22 at 44100 Hz: 96000 Hz gives 47.9, rounded to 48. At 8000 Hz the
    // proportion would be 4, but the tract keeps 8. The nose follows at 14/22 of the tract, so 48
    // gives 30.5 and thus 31.
    const Case cases[] = {{22050, 11, 7}, {44100, 22, 14}, {96000, 48, 31}, {192000, 96, 61}, {8000, 8, 5}};
    for (const Case& c : cases) {
        Tract t(c.rate);
        EXPECT_EQ(t.p->sections, c.sections) << c.rate;
        EXPECT_EQ(t.p->noseSections, c.nose) << c.rate;
        for (float x : t.run(4096)) ASSERT_TRUE(std::isfinite(x));
    }
    EXPECT_EQ(sp_vocwrapper_init(nullptr, nullptr), SP_NOT_OK);
}

TEST(sp_vocwrapper, WithoutVoicingATenseTractIsSilentAndABreathyOneHisses) {
    Tract tense;
    tense.p->freq = 0.0f;
    tense.p->tenseness = 1.0f;
    const auto quiet = tense.run(8192);
    for (float x : quiet) ASSERT_EQ(x, 0.0f);
    Tract breathy;
    breathy.p->freq = 0.0f;
    breathy.p->tenseness = 0.0f;
    const auto hiss = breathy.run(8192);
    double sum = 0.0;
    for (float x : hiss) sum += static_cast<double>(x) * x;
    EXPECT_GT(std::sqrt(sum / 8192.0), 1e-4);
}

TEST(sp_vocwrapper, ItsInitKeepsTheFieldsGivenBeforeIt) {
    sp_data* sp = nullptr;
    sp_create(&sp);
    sp_vocwrapper* p = nullptr;
    sp_vocwrapper_create(&p);
    // These are written between create and init, so init must not put defaults over them.
    p->freq = 220.0f;
    p->nasal = 0.7f;
    sp_vocwrapper_init(sp, p);
    EXPECT_EQ(p->freq, 220.0f);
    EXPECT_EQ(p->nasal, 0.7f);
    sp_vocwrapper_destroy(&p);
    sp_destroy(&sp);
}

} // namespace
