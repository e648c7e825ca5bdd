/*
 * Runs small text programs of a stack language and checks the values, errors, registers and tables
 * they leave. A program goes through parsing, one initialisation run and then compute runs, and
 * the initialisation already executes the text once, so it can change registers and tables before
 * the first frame. Machine holds one program with its module record. Frames are computed singly
 * with plumber_compute or many at a time with plumber_compute_frames, and the tests near the end
 * require both ways to agree exactly, including registers and error counts.
 */
#include "platform/foundation/RenderThread.hpp"
#include "platform/soundpipe/sp_count.hpp"
#include "platform/soundpipe/sp_metro.hpp"
#include "platform/soundpipe/sp_osc.hpp"
#include "platform/soundpipe/sp_tenvx.hpp"
#include "platform/sporth/SporthWords.hpp"
#include "platform/sporth/sporth.hpp"
#include "tests/support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// A plumber with its module record, compiled from one text.
struct Machine {
    sp_data* sp = nullptr;
    plumber_data pd;

    Machine() {
        sp_create(&sp);
        plumber_register(&pd);
        plumber_init(&pd);
        pd.sp = sp;
    }
    ~Machine() {
        // Cleaning calls the program's functions once more in destroy mode, so it comes before the
        // module record is freed.
        plumber_clean(&pd);
        sp_destroy(&sp);
    }

    bool compile(const std::string& text) {
        // The initialisation runs only if the parse succeeded. A false result can come from either
        // step, and lastError then holds the message.
        return plumber_parse_string(&pd, text.c_str()) == PLUMBER_OK && plumber_compute(&pd, PLUMBER_INIT) == PLUMBER_OK;
    }

    // The numbers left after one frame, bottom first.
    std::vector<float> frame() {
        plumber_compute(&pd, PLUMBER_COMPUTE);
        std::vector<float> values;
        // Entries from 0 up to pos are the live ones, with the top of the stack last.
        for (int i = 0; i < pd.sporth.pos; ++i) values.push_back(pd.sporth.stack[i].fval);
        return values;
    }

    // The top value of each of `count` frames.
    std::vector<float> tops(int count) {
        std::vector<float> values;
        for (int i = 0; i < count; ++i) {
            auto stack = frame();
            // NaN equals nothing, so a frame that left no value fails an equality check instead of
            // passing as 0.
            values.push_back(stack.empty() ? NAN : stack.back());
        }
        return values;
    }
};

TEST(SporthInterpreter, ArithmeticAndStackWordsLeaveTheDocumentedValues) {
    // The expected list is the whole stack, bottom first. Some rows fix edge cases: dividing by 0
    // gives 0, frac keeps the sign, so -2.25 gives -0.25, and 2.5 rounds up to 3. A crossfade of
    // 10 and 20 at 0.25 gives 10 + 0.25 * 10 = 12.5, and rot moves the third value from the top to
    // the top.
    struct Case {
        const char* text;
        std::vector<float> expected;
    } cases[] = {
        {"5 2 -", {3}},
        {"6 3 /", {2}},
        {"1 0 /", {0}},
        {"2 3 * 1 +", {7}},
        {"2 3 add 4 mul", {20}},
        {"1 2 3 rot", {2, 3, 1}},
        {"1 2 swap", {2, 1}},
        {"4 dup", {4, 4}},
        {"4 5 drop", {4}},
        {"3 7 max 3 7 min", {7, 3}},
        {"2 2 eq 2 3 eq", {1, 0}},
        {"0 10 20 branch 1 10 20 branch", {10, 20}},
        {"10 20 0 cf 10 20 1 cf 10 20 0.25 cf", {10, 20, 12.5f}},
        {"-1 0 10 biscale 1 0 10 biscale", {0, 10}},
        {"-2.5 abs 2.75 floor -2.25 frac 2.5 round", {2.5f, 2, -0.25f, 3}},
        {"69 mtof 120 bpm2rate", {440, 2}},
        {"-96 1e-05 .5", {-96, 1e-05f, 0.5f}},
        {"(3 (4 +))", {7}},
        {"1\n\n  2\t-", {-1}},
    };
    for (const Case& c : cases) {
        Machine m;
        ASSERT_TRUE(m.compile(c.text)) << c.text << ": " << m.pd.lastError;
        const auto stack = m.frame();
        // The sizes must match before the loop, which indexes the expected list by the stack's
        // length.
        ASSERT_EQ(stack.size(), c.expected.size()) << c.text;
        for (std::size_t i = 0; i < stack.size(); ++i) EXPECT_NEAR(stack[i], c.expected[i], 1e-5f) << c.text;
    }
}

TEST(SporthInterpreter, StringsAndNamesBecomeStringEntries) {
    Machine m;
    ASSERT_TRUE(m.compile("\"\" \"two words\" _name")) << m.pd.lastError;
    m.frame();
    // The fatal check guards the loop below, which reads three entries. The underscore that marks
    // a name is not part of the stored string.
    ASSERT_EQ(m.pd.sporth.pos, 3);
    const std::string expected[] = {"", "two words", "name"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.pd.sporth.stack[i].type, SPORTH_STRING);
        EXPECT_EQ(std::string(m.pd.sporth.stack[i].sval), expected[i]);
    }
}

TEST(SporthInterpreter, BadTextFailsNamingTheWordAndItsPositionAndKeepsTheProgram) {
    // Only a part of the message is compared. Lines and columns count from 1 and point at the
    // word's first character: in "1 2 nosuchword" that is column 5, and for an unclosed string it
    // is the opening quote.
    struct Case {
        const char* text;
        const char* mentions;
    } cases[] = {
        {"1 2 nosuchword", "\"nosuchword\" at line 1, column 5"},
        {"1 \"open", "line 1, column 3"},
        {"inf", "\"inf\" at line 1, column 1"},
        {"1e99", "out of range"},
        {"440\n sine", "\"sine\" at line 2, column 2: needs 2 arguments"},
        {"_x 1 +", "needs a number"},
        {"1 2 3 tget", "needs a string"},
        {"0 \"missing\" tget", "no table named \"missing\""},
        {"_nobody fe", "no function named \"nobody\""},
    };
    for (const Case& c : cases) {
        Machine m;
        ASSERT_TRUE(m.compile("42"));
        EXPECT_FALSE(m.compile(c.text)) << c.text;
        EXPECT_NE(m.pd.lastError.find(c.mentions), std::string::npos) << c.text << " gave: " << m.pd.lastError;
    }
    // A failed parse leaves the earlier program in place.
    Machine m;
    ASSERT_TRUE(m.compile("42"));
    // This calls the parser alone, without an initialisation after it, so the frame below runs the
    // program compiled from "42".
    EXPECT_EQ(plumber_parse_string(&m.pd, "1 bogus"), PLUMBER_NOTOK);
    EXPECT_EQ(m.frame(), std::vector<float>{42});
}

TEST(SporthInterpreter, StackFaultsAreCountedWithoutSilencingLaterFrames) {
    Machine m;
    // Forty pushes overflow the 32 entries; the dropped values are counted.
    std::string text;
    for (int i = 0; i < 40; ++i) text += "1 ";
    ASSERT_TRUE(m.compile(text));
    // The initialisation inside compile has already overflowed the stack once, so the count is
    // cleared to measure a single frame: 40 pushes on 32 entries drop 8.
    m.pd.sporth.error = 0;
    EXPECT_EQ(m.frame().size(), 32u);
    EXPECT_EQ(m.pd.sporth.error, 8u);
    EXPECT_EQ(m.frame().size(), 32u) << "each frame starts on an empty stack";

    sporth_stack stack;
    // Popping an empty stack yields 0 or a null string, and both pops add to the error count.
    EXPECT_EQ(sporth_stack_pop_float(&stack), 0.0f);
    EXPECT_EQ(sporth_stack_pop_string(&stack), nullptr);
    EXPECT_EQ(stack.error, 2u);
}

TEST(SporthInterpreter, RegistersAndTablesOutsideTheirRangeReadZeroAndWriteNothing) {
    Machine m;
    m.pd.p[3] = 7.0f;
    ASSERT_TRUE(m.compile("3 p 16 p -1 p 9 20 pset 5 4 pset "
                          "\"t\" \"1 2 \" gen_vals 1 \"t\" tget 2 \"t\" tget 8 5 \"t\" tset 9 0 \"t\" tset 0 \"t\" tget"))
        << m.pd.lastError;
    // The initialisation ran the text too and marked its register, so the mask is cleared to see
    // one frame's writes.
    m.pd.writtenRegisters = 0;
    // Registers 16 and -1 read 0, and so does slot 2 of the two-value table. The write to slot 5
    // is dropped, while the write of 9 to slot 0 shows in the last value.
    EXPECT_EQ(m.frame(), (std::vector<float>{7, 0, 0, 2, 0, 9}));
    EXPECT_EQ(m.pd.p[4], 5.0f);
    EXPECT_EQ(m.pd.writtenRegisters, 1u << 4) << "only the register the program wrote";
}

TEST(SporthInterpreter, TriggerSourcesFireOnTheirFirstFrame) {
    // 11025 Hz at 44100 Hz fires every fourth frame; 0.25 s every 11025 frames.
    Machine m;
    ASSERT_TRUE(m.compile("11025 metro 0.25 dmetro"));
    std::vector<int> metroFrames, dmetroFrames;
    // The loop ends with frame 11025, the second firing of dmetro: 0.25 s * 44100 Hz. Only the
    // first three metro firings are kept, since 4, 8 and so on repeat.
    for (int i = 0; i < 11026; ++i) {
        const auto stack = m.frame();
        if (stack[0] == 1.0f && metroFrames.size() < 3) metroFrames.push_back(i);
        if (stack[1] == 1.0f) dmetroFrames.push_back(i);
    }
    EXPECT_EQ(metroFrames, (std::vector<int>{0, 4, 8}));
    EXPECT_EQ(dmetroFrames, (std::vector<int>{0, 11025}));
}

TEST(SporthInterpreter, CountReadsMinusOneUntilTriggeredThenCountsAndLoopsOrStops) {
    for (const auto& [mode, expected] :
         {std::pair{0, std::vector<float>{-1, 0, 1, 2, 0, 1}}, std::pair{1, std::vector<float>{-1, 0, 1, 2, -1, -1}}}) {
        Machine m;
        ASSERT_TRUE(m.compile("0 p 3 " + std::to_string(mode) + " count"));
        std::vector<float> values;
        m.pd.p[0] = 0.0f;
        values.push_back(m.tops(1)[0]);
        m.pd.p[0] = 1.0f;
        // The register stays at 1, so each frame counts as a trigger; no return to 0 is needed in
        // between. With a count of 3, mode 0 goes 0, 1, 2, 0, 1, and mode 1 falls back to -1 after
        // 2.
        for (int i = 0; i < 5; ++i) values.push_back(m.tops(1)[0]);
        EXPECT_EQ(values, expected) << "mode " << mode;
    }
}

TEST(SporthInterpreter, SegmentsHoldTheirEndValueUntilTheFirstTrigger) {
    Machine m;
    ASSERT_TRUE(m.compile("0 p 1 0.001 0 line 0 p 1 0.001 0 expon"));
    auto stack = m.frame();
    EXPECT_EQ(stack[0], 0.0f);
    // The exponential segment only approaches 0, so it is checked against a small bound where the
    // line is checked for equality.
    EXPECT_LT(stack[1], 0.0001f);
    m.pd.p[0] = 1.0f;
    stack = m.frame();
    EXPECT_EQ(stack[0], 1.0f);
    EXPECT_NEAR(stack[1], 1.0f, 1e-6f);
    // The trigger is held for one frame only; left at 1 it would keep restarting both segments.
    // 0.001 s is about 44 frames, so 100 are enough to reach the end.
    m.pd.p[0] = 0.0f;
    for (int i = 0; i < 100; ++i) stack = m.frame();
    EXPECT_EQ(stack[0], 0.0f) << "44 frames later the line has reached its end";
    EXPECT_LT(stack[1], 0.0001f);
}

TEST(SporthInterpreter, SineRendersAtTheAskedPitchAndLevel) {
    Machine m;
    ASSERT_TRUE(m.compile("441 0.5 sine"));
    const auto values = m.tops(100); // one period of 441 Hz at 44100 Hz
    float peak = 0.0f;
    for (float v : values) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.5f, 0.001f);
    // Frame 25 is a quarter of the 100-frame period, where the sine peaks. Together with the 0 at
    // frame 0 this shows that the initialisation run left the phase at its start.
    EXPECT_NEAR(values[25], 0.5f, 0.001f);
    EXPECT_NEAR(values[0], 0.0f, 1e-6f);
}

// Doubles the top value and logs the mode of each call. It works on the stack during
// initialisation as well as in compute, so that the words after it find the same stack when their
// arguments are checked. In destroy mode it only logs. The user data arrives as a pointer to the
// stored pointer, hence the extra dereference.
int recordMode(plumber_data* pd, sporth_stack* stack, void** ud) {
    auto* modes = static_cast<std::vector<int>*>(*ud);
    modes->push_back(pd->mode);
    if (pd->mode == PLUMBER_INIT && sporth_check_args(stack, "f") != PLUMBER_OK) return PLUMBER_NOTOK;
    if (pd->mode == PLUMBER_INIT || pd->mode == PLUMBER_COMPUTE)
        sporth_stack_push_float(stack, sporth_stack_pop_float(stack) * 2.0f);
    return PLUMBER_OK;
}

TEST(SporthInterpreter, FunctionsOfTheMapRunInEachModeWithTheirOwnUserData) {
    std::vector<int> modes;
    {
        // The inner scope destroys the machine before modes is checked, so that the final destroy
        // call is in the log. The log is declared outside because it must outlive the machine that
        // writes to it.
        Machine m;
        plumber_ftmap_add_function(&m.pd, "twice", &recordMode, &modes);
        ASSERT_TRUE(m.compile("3 (_twice fe)")) << m.pd.lastError;
        EXPECT_EQ(m.frame(), std::vector<float>{6});
        EXPECT_EQ(m.frame(), std::vector<float>{6});
    }
    EXPECT_EQ(modes, (std::vector<int>{PLUMBER_INIT, PLUMBER_COMPUTE, PLUMBER_COMPUTE, PLUMBER_DESTROY}));

    Machine m;
    plumber_ftmap_add_function(&m.pd, "twice", &recordMode, &modes);
    // The stack is empty here, so recordMode refuses during initialisation and the refusal has to
    // surface as a compile error.
    EXPECT_FALSE(m.compile("_twice fe"));
    EXPECT_NE(m.pd.lastError.find("refuses its arguments"), std::string::npos) << m.pd.lastError;
}

// Counts its compute calls in the user data; from the third on it leaves one more value, 7.
int growsLater(plumber_data* pd, sporth_stack* stack, void** ud) {
    // Skipping the other modes means that initialisation neither counts nor pushes, so the extra
    // value first appears in the third frame.
    if (pd->mode != PLUMBER_COMPUTE) return PLUMBER_OK;
    auto* calls = static_cast<int*>(*ud);
    if (++*calls >= 3) sporth_stack_push_float(stack, 7.0f);
    return PLUMBER_OK;
}

// The same through a frame bound at initialisation, as the framework's unit generators bind theirs.
void growsLaterFrame(void* context, sporth_stack* stack) noexcept {
    auto* calls = static_cast<int*>(context);
    if (++*calls >= 3) sporth_stack_push_float(stack, 7.0f);
}

int growsLaterBound(plumber_data* pd, sporth_stack*, void** ud) {
    // The function only binds its frame here and does nothing in compute mode, because the bound
    // frame then runs in its place with the same user data as context.
    if (pd->mode == PLUMBER_INIT) plumber_bind_frame(pd, &growsLaterFrame, *ud);
    return PLUMBER_OK;
}

// Frames keep the order of the text: a register or table slot read before the word that
// writes it in the same frame reads the previous frame's value (initialisation runs the
// text once, so the first frame reads what it wrote), one read after it the new one; a
// function that changes how many values it leaves is followed from that frame on.
TEST(SporthInterpreter, ReadsAndWritesWithinAFrameHappenInTheOrderOfTheText) {
    // Each inner list is the whole stack after one frame, and the frames follow each other on one
    // machine. In the first row the initialisation raises register 0 from 0 to 1, so the first
    // frame writes 2 and both later reads see 2. In the third row the read comes first and still
    // finds the 10 left by the initialisation.
    struct Case {
        const char* text;
        std::vector<std::vector<float>> frames;
    } cases[] = {
        {"(0 p) 1 + 0 pset (0 p) (0 p)", {{2, 2}, {3, 3}, {4, 4}}},
        {"(1 p) (0 p) 10 + 0 pset", {{0}, {0}, {0}}},
        {"(0 p) (0 p) 10 + 0 pset", {{10}, {20}, {30}}},
        {"\"t\" \"0 0\" gen_vals 0 \"t\" tget 1 + 0 \"t\" tset 0 \"t\" tget 1 \"t\" tget", {{2, 0}, {3, 0}, {4, 0}}},
        {"\"t\" \"0 0\" gen_vals 0 \"t\" tget 1 \"t\" tset 1 \"t\" tget 5 + 0 \"t\" tset 0 \"t\" tget 1 \"t\" tget",
         {{10, 5}, {15, 10}, {20, 15}}},
        {"\"t\" \"0 0\" gen_vals 0 \"t\" tget 1 + dup 0 \"t\" tset (0 p) 1 pset 2 0 \"t\" tset 0 \"t\" tget",
         {{3, 2}, {3, 2}, {3, 2}}},
        {"1 2 3 rot swap dup drop", {{2, 1, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Machine m;
        ASSERT_TRUE(m.compile(c.text)) << m.pd.lastError;
        for (const auto& expected : c.frames) EXPECT_EQ(m.frame(), expected);
    }

    Machine m;
    int calls = 0;
    plumber_ftmap_add_function(&m.pd, "grows", &growsLater, &calls);
    ASSERT_TRUE(m.compile("1 (_grows fe) 2 +")) << m.pd.lastError;
    EXPECT_EQ(m.frame(), std::vector<float>{3});
    EXPECT_EQ(m.frame(), std::vector<float>{3});
    // On the third call the function leaves 7 above the 1, so the addition now takes 7 + 2 and the
    // 1 remains below the 9.
    EXPECT_EQ(m.frame(), (std::vector<float>{1, 9}));
    EXPECT_EQ(m.frame(), (std::vector<float>{1, 9}));
}

// Leaves its input in place, as the metronome's callback does.
int leaveInPlace(plumber_data*, sporth_stack*, void**) { return PLUMBER_OK; }

// Running many frames at once gives, frame for frame, what running them one by one gives
// (itself checked against the text's meaning above): whether the program runs its steps over
// a block or falls back to frames, across block boundaries, with frame inputs in registers 14
// and 15, and with a function that changes its count in the middle of a block.
TEST(SporthInterpreter, FramesRunAtOnceEqualFramesRunOneByOne) {
    const char* texts[] = {
        "440 0.5 sine dup",
        "(0 p) bpm2rate metro (_pass fe) dup 0.001 0.01 0.001 tenvx swap (1 p) 0 count dup 2 pset 0 eq (4 p) (3 p) "
        "branch 0.4 sine * dup",
        "\"vl\" \"0 0 0 \" gen_vals (0 p) 0 \"vl\" tset 0 \"vl\" tget 120 0.03 40 line 1 \"vl\" tset 0 \"vl\" tget 1 "
        "0.3 0 line 2 \"vl\" tset 1 \"vl\" tget 2 \"vl\" tget sine dup",
        "(14 p) 1000 0.5 moogladder (15 p) 1000 0.5 moogladder swap",
        "(14 p) (15 p)",
        "(0 p) 1 + 0 pset (0 p) 0.001 * 0.5 sine (15 p) +",
        "\"t\" \"0 0\" gen_vals 0 \"t\" tget 1 + 0 \"t\" tset 0 \"t\" tget 1000 / 0.3 sine",
        "1 (_grows fe) 2 +",
        "1 (_growsBound fe) 2 +",
        "0.25 dmetro (_pass fe) 0.01 0.1 0.1 tenvx 330 0.5 0.2 blsquare *",
        // Modules of one word that run together over a block, and ones that must not: one
        // reading the other's output, directly or through a step between them.
        "(14 p) 1000 0.5 moogladder (15 p) 300 0.9 moogladder (14 p) 5000 0.2 moogladder + +",
        "(14 p) 1000 0.5 moogladder 2000 0.7 moogladder",
        "(14 p) 1000 0.5 moogladder 0.5 * 2000 0.7 moogladder (15 p) 800 0.3 moogladder",
        "3 0.5 sine 440 * 400 + 0.5 sine",
    };
    constexpr std::uint32_t kFrames = 300; // past several blocks, ending inside one
    std::vector<float> left(kFrames), right(kFrames);
    for (std::uint32_t f = 0; f < kFrames; ++f) {
        // The two inputs differ in frequency, level and phase, so swapped channels or registers
        // would show in the comparison.
        left[f] = 0.5f * std::sin(0.05f * static_cast<float>(f));
        right[f] = 0.25f * std::cos(0.03f * static_cast<float>(f));
    }
    const float* inputs[] = {left.data(), right.data()};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // Each machine gets its own counter. A shared one would let the calls of one machine bring
        // on the change in the other too early.
        int callsOnce = 0, callsAtOnce = 0;
        Machine once, atOnce;
        for (auto* m : {&once, &atOnce}) {
            plumber_ftmap_add_function(&m->pd, "pass", &leaveInPlace, nullptr);
            plumber_ftmap_add_function(&m->pd, "grows", &growsLater, m == &once ? &callsOnce : &callsAtOnce);
            plumber_ftmap_add_function(&m->pd, "growsBound", &growsLaterBound, m == &once ? &callsOnce : &callsAtOnce);
            // The registers are set before compiling because the initialisation already reads
            // them. For the metronome text they are 600 beats per minute, a bar of 4, and click
            // pitches of 2000 and 1000 Hz.
            m->pd.p[0] = 600.0f;
            m->pd.p[1] = 4.0f;
            m->pd.p[3] = 2000.0f;
            m->pd.p[4] = 1000.0f;
            ASSERT_TRUE(m->compile(text)) << m->pd.lastError;
        }
        std::vector<float> expected[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
        for (std::uint32_t f = 0; f < kFrames; ++f) {
            // Run frame by frame, the program gets its inputs written into registers 14 and 15 by
            // hand; plumber_compute_frames takes them as buffers instead.
            once.pd.p[14] = left[f];
            once.pd.p[15] = right[f];
            plumber_compute(&once.pd, PLUMBER_COMPUTE);
            // The first pop takes the top of the stack, so channel 0 is the top value and channel
            // 1 the one below it. A text that leaves one value gives 0 for channel 1, and the pop
            // counts an error.
            for (auto& channel : expected) channel[f] = sporth_stack_pop_float(&once.pd.sporth);
        }
        std::vector<float> got[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
        float* outputs[] = {got[0].data(), got[1].data()};
        // Two calls, the first ending inside a block.
        ASSERT_EQ(plumber_compute_frames(&atOnce.pd, 100, inputs, 2, outputs, 2), PLUMBER_OK);
        // The second call goes on at frame 100 with the pointers moved on, so the state of the
        // modules and registers has to carry over between calls.
        const float* restInputs[] = {left.data() + 100, right.data() + 100};
        float* restOutputs[] = {got[0].data() + 100, got[1].data() + 100};
        ASSERT_EQ(plumber_compute_frames(&atOnce.pd, kFrames - 100, restInputs, 2, restOutputs, 2), PLUMBER_OK);
        // The comparison is exact, without a tolerance, so a block must do the same arithmetic in
        // the same order as single frames.
        for (int c = 0; c < 2; ++c)
            for (std::uint32_t f = 0; f < kFrames; ++f) ASSERT_EQ(got[c][f], expected[c][f]) << "channel " << c << " frame " << f;
        // Registers 14 and 15 are left out because they carry the frame inputs.
        for (int r = 0; r < 14; ++r) EXPECT_EQ(atOnce.pd.p[r], once.pd.p[r]) << "register " << r;
        EXPECT_EQ(atOnce.pd.writtenRegisters, once.pd.writtenRegisters);
        // The counts include pops from stacks with too few values, so a missing output has to be
        // counted by the block run as well.
        EXPECT_EQ(atOnce.pd.sporth.error, once.pd.sporth.error);
    }
    Machine plain;
    ASSERT_TRUE(plain.compile("440 0.5 sine dup"));
    // Equal results alone would also come from a fallback to single frames, so this confirms that
    // a plain program does run in blocks.
    EXPECT_TRUE(plumber_computes_blocks(&plain.pd));
}

// A function of one number that leaves the number as it is ("pass") or its half and quarter
// ("split"), through its frame and through a block entry it binds, counting the calls of each.
// "misbound" binds a block entry that claims one result too many, which never fits.
struct BlockCounts {
    int frames = 0;
    int blocks = 0;
};

template <int Leaves>
void splitValues(float x, float* out) noexcept {
    // The frame, the block entry and the initialisation share this arithmetic, so their results
    // can be compared exactly. With one result only out[0] is written.
    if constexpr (Leaves == 1) out[0] = x;
    else {
        out[0] = x * 0.5f;
        out[1] = x * 0.25f;
    }
}

template <int Leaves>
void splitFrame(void* context, sporth_stack* stack) noexcept {
    ++static_cast<BlockCounts*>(context)->frames;
    float out[2];
    splitValues<Leaves>(sporth_stack_pop_float(stack), out);
    // The values are pushed in index order, so out[1] ends on top. The block entry keeps the same
    // order, with outputs[0] for the deeper value.
    for (int i = 0; i < Leaves; ++i) sporth_stack_push_float(stack, out[i]);
}

template <int Leaves>
void splitBlock(void* context, std::uint32_t frames, const SPFLOAT* const* inputs, const std::uint32_t* strides,
                SPFLOAT* const* outputs) noexcept {
    // Counted once per call, not per frame, which lets the test tell how many blocks ran.
    ++static_cast<BlockCounts*>(context)->blocks;
    for (std::uint32_t f = 0; f < frames; ++f) {
        float out[2];
        // The stride lets one loop serve both kinds of input: with 0 it reads the same held number
        // for each frame, with 1 it steps through a buffer.
        splitValues<Leaves>(inputs[0][f * strides[0]], out);
        for (int i = 0; i < Leaves; ++i) outputs[i][f] = out[i];
    }
}

template <int Leaves, int Claimed>
int splitFunction(plumber_data* pd, sporth_stack* stack, void** ud) {
    // Work happens only at initialisation. Later frames go through the entries bound below, so
    // compute calls of this function leave the stack alone.
    if (pd->mode != PLUMBER_INIT) return PLUMBER_OK;
    if (sporth_check_args(stack, "f") != PLUMBER_OK) return PLUMBER_NOTOK;
    float out[2];
    // Initialisation leaves as many values as a frame does, since the words that follow check
    // their arguments against this stack.
    splitValues<Leaves>(sporth_stack_pop_float(stack), out);
    for (int i = 0; i < Leaves; ++i) sporth_stack_push_float(stack, out[i]);
    plumber_bind_frame(pd, &splitFrame<Leaves>, *ud);
    // Leaves is what the entry really writes and Claimed what it announces. They differ only for
    // "misbound", with 2 against 3, which must send that use back to its frames.
    plumber_bind_block(pd, &splitBlock<Leaves>, *ud, 1, Claimed);
    return PLUMBER_OK;
}

// The trigger is duplicated: one copy drives the envelope, the other the counter. The count is
// stored in register 2 and compared with 0, and branch takes its second choice on a match, so beat
// 0 sounds at register 3's pitch and the other beats at register 4's. The result is multiplied by
// the envelope and duplicated for two outputs.
const char* kMetronomeText = "(0 p) bpm2rate metro (_pass fe) dup 0.001 0.01 0.001 tenvx swap (1 p) 0 count dup 2 pset "
                             "0 eq (4 p) (3 p) branch 0.4 sine * dup";

// The metronome program's modules called directly, frame by frame, as its text wires them.
std::vector<float> directMetronome(std::uint32_t frames) {
    sp_data* sp = nullptr;
    sp_create(&sp);
    sp_ftbl table;
    table.size = 4096;
    table.storage.resize(table.size);
    // One sine period over 4096 points. The test later demands exact equality, so this table has
    // to yield the same values as the one the sine word reads.
    for (std::size_t i = 0; i < table.size; ++i)
        table.storage[i] = static_cast<float>(std::sin(2.0 * M_PI * static_cast<double>(i) / 4096.0));
    // tbl points into storage, so the vector must not be resized after this line.
    table.tbl = table.storage.data();
    sp_metro metro;
    sp_metro_init(sp, &metro);
    metro.freq = 10; // 600 beats a minute
    sp_tenvx env;
    sp_tenvx_init(sp, &env);
    env.atk = 0.001f;
    env.hold = 0.01f;
    env.rel = 0.001f;
    sp_count count;
    sp_count_init(sp, &count);
    count.count = 4;
    sp_osc osc;
    sp_osc_init(sp, &osc, &table, 0);
    osc.amp = 0.4f;
    std::vector<float> out(frames);
    for (std::uint32_t f = 0; f < frames; ++f) {
        // Each module advances once per frame in the order of the text: the envelope and the
        // counter see the same trigger, and the count picks the pitch before the oscillator steps.
        // The oscillator runs on even while the envelope is 0.
        const float t = platform::soundpipe::metroStep(metro);
        const float e = platform::soundpipe::tenvxStep(env, t);
        const float c = platform::soundpipe::countStep(count, t);
        osc.freq = c == 0 ? 2000.0f : 1000.0f;
        out[f] = e * platform::soundpipe::oscStep(osc);
    }
    sp_destroy(&sp);
    return out;
}

// A function's block entry runs once per block in place of its frames and gives, frame for
// frame, what its frames give; where the entry does not fit the stack around the use, the
// frames run. The metronome program so run equals its modules called directly.
TEST(SporthInterpreter, AFunctionsBlockEntryRunsOncePerBlockAndGivesWhatItsFramesGive) {
    struct Case {
        const char* text;
        bool blocks; // whether the block entry fits
    } cases[] = {
        {kMetronomeText, true},
        {"3 0.5 sine 440 0.5 sine (_split fe) +", true}, // a value below is handed on
        {"1 0.25 (_split fe) +", true},                  // numbers that hold all block
        {"3 0.5 sine 440 0.5 sine (_misbound fe) +", false},
    };
    constexpr std::uint32_t kFrames = 1000; // past many blocks, ending inside one
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BlockCounts countsOnce, countsAtOnce;
        Machine once, atOnce;
        for (auto* m : {&once, &atOnce}) {
            // Separate counts show which path each machine took: one is driven frame by frame, the
            // other in blocks.
            void* counts = m == &once ? &countsOnce : &countsAtOnce;
            plumber_ftmap_add_function(&m->pd, "pass", &splitFunction<1, 1>, counts);
            plumber_ftmap_add_function(&m->pd, "split", &splitFunction<2, 2>, counts);
            plumber_ftmap_add_function(&m->pd, "misbound", &splitFunction<2, 3>, counts);
            m->pd.p[0] = 600.0f;
            m->pd.p[1] = 4.0f;
            m->pd.p[3] = 2000.0f;
            m->pd.p[4] = 1000.0f;
            ASSERT_TRUE(m->compile(c.text)) << m->pd.lastError;
        }
        // The top two values of each frame.
        std::vector<float> expected[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
        for (std::uint32_t f = 0; f < kFrames; ++f) {
            plumber_compute(&once.pd, PLUMBER_COMPUTE);
            for (auto& channel : expected) channel[f] = sporth_stack_pop_float(&once.pd.sporth);
        }
        // This also holds for the misbound row: the program as a whole still runs in blocks, and
        // only that one function goes by frames.
        ASSERT_TRUE(plumber_computes_blocks(&atOnce.pd));
        std::vector<float> got[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
        float* outputs[] = {got[0].data(), got[1].data()};
        ASSERT_EQ(plumber_compute_frames(&atOnce.pd, 100, nullptr, 0, outputs, 2), PLUMBER_OK);
        float* rest[] = {got[0].data() + 100, got[1].data() + 100};
        ASSERT_EQ(plumber_compute_frames(&atOnce.pd, kFrames - 100, nullptr, 0, rest, 2), PLUMBER_OK);
        for (int ch = 0; ch < 2; ++ch)
            for (std::uint32_t f = 0; f < kFrames; ++f) ASSERT_EQ(got[ch][f], expected[ch][f]) << ch << " frame " << f;
        // One call for each of the 1000 frames. The initialisation is not included, because
        // splitFunction computes its values without calling the frame.
        EXPECT_EQ(countsOnce.frames, static_cast<int>(kFrames));
        if (c.blocks) {
            EXPECT_EQ(countsAtOnce.frames, 0);
            // Blocks do not join across calls. The first call runs 64 + 36 frames, the second
            // fourteen full blocks, or 896 frames, and a last one of 4.
            EXPECT_EQ(countsAtOnce.blocks, 2 + 15) << "blocks of 64 frames: 100 in two, 900 in fifteen";
        } else {
            EXPECT_EQ(countsAtOnce.frames, static_cast<int>(kFrames));
            EXPECT_EQ(countsAtOnce.blocks, 0);
        }
        EXPECT_EQ(atOnce.pd.p[2], once.pd.p[2]);
        EXPECT_EQ(atOnce.pd.sporth.error, once.pd.sporth.error);
        // This compares addresses, not text. It works because the first row stores this same
        // pointer.
        if (c.text == kMetronomeText) {
            const auto direct = directMetronome(kFrames);
            float peak = 0.0f;
            for (std::uint32_t f = 0; f < kFrames; ++f) {
                ASSERT_EQ(got[0][f], direct[f]) << "frame " << f;
                peak = std::max(peak, std::fabs(direct[f]));
            }
            // Two silent signals would be equal as well, so the peak proves that the comparison
            // covered real clicks.
            EXPECT_GT(peak, 0.3f) << "the modules click";
        }
    }
}

int addNothing(plumber_data*, void*) { return PLUMBER_OK; }

TEST(SporthInterpreter, RecompilingKeepsTheRunningProgramWhenTheNewTextFails) {
    Machine m;
    ASSERT_TRUE(m.compile("1"));
    EXPECT_EQ(plumber_recompile_string_v2(&m.pd, "2 3 +", nullptr, &addNothing), PLUMBER_OK);
    EXPECT_EQ(m.frame(), std::vector<float>{5});
    // "2 +" lacks an argument, so the recompile fails and the sum of 2 and 3 from the earlier text
    // must go on running.
    EXPECT_EQ(plumber_recompile_string_v2(&m.pd, "2 +", nullptr, &addNothing), PLUMBER_NOTOK);
    EXPECT_EQ(m.frame(), std::vector<float>{5});
}

TEST(SporthInterpreter, EveryWordOfTheTableHasAFunctionAndCompilesWithArgumentsOfItsKind) {
    std::set<std::string_view> named;
    for (const auto& spec : platform::sporth::kWords) {
        EXPECT_NE(platform::sporth::wordFunction(spec.name), nullptr) << spec.name;
        // insert reports false for a name already in the set, which catches a word listed twice.
        EXPECT_TRUE(named.insert(spec.name).second) << spec.name << " is listed twice";
        // Builds a program for the word from its argument list: a table of 8 points first, then
        // 0.5 for each number. Inputs ending in $ take a string, which is the table's name, or the
        // function's name in the case of fe.
        std::string text = "\"tab\" 8 gen_sine ";
        for (auto input : platform::sporth::wordInputs(spec)) {
            if (input.ends_with('$')) text += spec.name == "fe" ? "_f " : "\"tab\" ";
            else text += "0.5 ";
        }
        text += std::string(spec.name);
        Machine m;
        plumber_ftmap_add_function(&m.pd, "f", [](plumber_data*, sporth_stack*, void**) { return PLUMBER_OK; }, nullptr);
        // This comes after the name checks, so the skipped words still count in the comparison
        // with the number of functions below.
        if (spec.name.starts_with("gen_")) continue; // the table makers take names and lists, below
        ASSERT_TRUE(m.compile(text)) << text << ": " << m.pd.lastError;
        for (int i = 0; i < 64; ++i) m.frame();
        // After 64 frames the stack must hold just one frame's outputs, so results may not pile up
        // from frame to frame.
        EXPECT_EQ(m.pd.sporth.pos, spec.outputs) << spec.name;
        for (int i = 0; i < m.pd.sporth.pos; ++i) EXPECT_TRUE(std::isfinite(m.pd.sporth.stack[i].fval)) << spec.name;
    }
    std::size_t functions = 0;
    for (auto list : {platform::sporth::basicWordFunctions(), platform::sporth::moduleWordFunctions()})
        functions += list.size();
    EXPECT_EQ(functions, named.size()) << "a function without an entry in the table";
}

TEST(SporthInterpreter, TableMakersFillTheirTables) {
    Machine m;
    ASSERT_TRUE(m.compile("\"l\" 5 \"0 0 4 8\" gen_line \"v\" \"3 -1\" gen_vals \"s\" 4 gen_sine "
                          "2 \"l\" tget 4 \"l\" tget 1 \"v\" tget 1 \"s\" tget"))
        << m.pd.lastError;
    const auto stack = m.frame();
    ASSERT_EQ(stack.size(), 4u);
    // The line runs from 0 at index 0 to 8 at index 4, so index 2 holds 4. In the four-point sine,
    // index 1 is a quarter period and holds 1.
    EXPECT_FLOAT_EQ(stack[0], 4.0f);
    EXPECT_FLOAT_EQ(stack[1], 8.0f);
    EXPECT_FLOAT_EQ(stack[2], -1.0f);
    EXPECT_NEAR(stack[3], 1.0f, 1e-6f);
}

TEST(SporthInterpreter, FramesAllocateNothing) {
    Machine m;
    ASSERT_TRUE(m.compile("\"t\" \"0 0\" gen_vals 0 p 110 0.5 sine 0 \"t\" tset 0 \"t\" tget 1000 0.5 moogladder "
                          "0.25 dmetro 0.01 0.1 0.1 tenvx * dup 0.5 0.5 revsc"));
    // The watch starts after compiling, because building the program and its table may allocate;
    // only the frames may not.
    testkit::RenderAllocationWatch watch;
    {
        platform::RenderThreadScope scope;
        // plumber_compute is called directly, since Machine::frame builds a vector and its
        // allocation would be counted.
        for (int i = 0; i < 4096; ++i) plumber_compute(&m.pd, PLUMBER_COMPUTE);
    }
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
}

} // namespace
