/*
 * Checks how a graph of operations becomes interpreter text, and runs some of that text to see its
 * result. sporth() goes through the graph children first, gives operations used as inputs a slot
 * in the table "vl", stores each slot's value with tset and reads it back with tget. The table
 * line starts every slot at zero, and the outermost operation comes last and takes no slot. The
 * slot number is kept on the operation itself, so several tests guard against numbers left by an
 * earlier text.
 */
#include "framework/Common/Operations/VLOperationOperators.hpp"
#include "tests/framework/Common/Operations/OperationRunner.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using Op = std::shared_ptr<VLOperation>;
using Stereo = std::shared_ptr<VLStereoOperation>;

const std::string kFetch0 = "0 \"vl\" tget ";

TEST(VLOperationText, TheWorkedShapeReadsLineByLine) {
    Op s = VLOperation::sineWave(440, 0.5);
    Op p = s * 0.5;
    EXPECT_EQ(p->sporth(), "\"vl\" \"0 \" gen_vals \n"
                           " \n"
                           "440 0.5 sine  0 \"vl\" tset\n"
                           " \n"
                           "0 \"vl\" tget 0.5 *  \n");
    // The slot number stays on the operation after the text is written; -1 means it has none.
    EXPECT_EQ(s->savedLocation, 0);
}

// An int prints without a decimal, and a float or double prints the digits its own type needs. So
// 0.1f reads 0.1, but the same value widened to double reads 0.10000000149011612.
TEST(VLOperationText, NumbersKeepIntFloatAndDoubleApart) {
    struct Case {
        VLArgument value;
        const char* text;
    } cases[] = {
        {440, "440"}, {440.0, "440.0"}, {440.0f, "440.0"}, {0.1f, "0.1"},
        {static_cast<double>(0.1f), "0.10000000149011612"}, {1e-05, "1e-05"}, {-96, "-96"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.parameter->description(), c.text);
    EXPECT_EQ(VLOperation::fromDouble(440)->inlineSporth(), "440.0 ");
    EXPECT_EQ(VLArgument(3).parameter->toStereo()->inlineSporth(), "3 3 ");
}

TEST(VLOperationText, GraphsNumberSharedOperationsOnceChildrenFirst) {
    // A value text replaces everything else.
    Op literal = VLOperation::create("sine", "", {1, 2});
    literal->valueText = "7 ";
    EXPECT_EQ(literal->inlineSporth(), "7 ");

    // No operation inputs: two lines, no table.
    EXPECT_EQ(VLOperation::sineWave(1, 2)->sporth(), " \n1 2 sine  \n");
    // A stereo operation always begins with a table line.
    EXPECT_EQ(VLStereoOperation::create("pan", "", {1, 0})->sporth(), "\"vl\" \"\" gen_vals \n \n1 0 pan  \n");

    // The same object twice: one slot, fetched twice.
    Op child = VLOperation::sineWave(3, 1);
    EXPECT_EQ((child + child)->sporth(), "\"vl\" \"0 \" gen_vals \n \n3 1 sine  0 \"vl\" tset\n \n" + kFetch0 +
                                             kFetch0 + "+  \n");

    // Two objects with the same text: only the first takes a slot.
    Op twin = VLOperation::sineWave(3, 1);
    // Duplicates are found by text, not by address: the first sine already has this text, so the
    // second gets no slot and is written out in place.
    const std::string text = (child + twin)->sporth();
    EXPECT_EQ(twin->savedLocation, -1);
    EXPECT_NE(text.find(kFetch0 + "3 1 sine +"), std::string::npos) << text;

    // A child of two parents is numbered before both.
    Op a = child * 2;
    Op b = child * 3;
    // child takes slot 0 and its parents a and b take 1 and 2, so a slot is filled before a later
    // line reads it.
    EXPECT_EQ((a + b)->sporth(), "\"vl\" \"0 0 0 \" gen_vals \n"
                                 " \n3 1 sine  0 \"vl\" tset\n"
                                 " \n" + kFetch0 + "2 *  1 \"vl\" tset\n"
                                 " \n" + kFetch0 + "3 *  2 \"vl\" tset\n"
                                 " \n1 \"vl\" tget 2 \"vl\" tget +  \n");
}

TEST(VLOperationText, LocationsLeftByAnEarlierTextDoNotReachALaterOne) {
    Op shared = VLOperation::sineWave(5, 1);
    Op first = (VLOperation::sineWave(1, 1) + VLOperation::sineWave(2, 1)) + shared;
    first->sporth();
    // The two other sines take slots 0 and 1, their sum takes 2, and shared takes 3.
    ASSERT_EQ(shared->savedLocation, 3);
    // A later text that writes `shared` through a stereo operation (inline) must not
    // fetch slot 3 of a table that holds no such slot.
    Stereo later = shared->pan(0);
    // Numbering starts afresh for each text, so shared moves from slot 3 to slot 0 in a table of
    // one entry.
    const std::string text = later->sporth();
    EXPECT_EQ(text, "\"vl\" \"0 \" gen_vals \n \n5 1 sine  0 \"vl\" tset\n \n" + kFetch0 + "0 pan  \n");
    EXPECT_EQ(text.find("3 \"vl\" tget"), std::string::npos);
}

TEST(VLOperationText, FixedOperationsAndMethodsWriteTheirWords) {
    Op x = VLOperation::parameters()[3];
    x->savedLocation = -1; // an earlier text may have numbered the shared operation
    // Subtraction depends on order, so negation pushes 0 and swaps to get 0 - x; max and min do
    // not, so a leading number is written second. mixer turns a balance of 0.25 into 1 - 0.25 =
    // 0.75 for cf. The right channel lies on top of the stack: drop leaves the left one, swap drop
    // the right one.
    struct Case {
        std::function<Op()> make;
        const char* text;
    } cases[] = {
        {[] { return VLOperation::trigger(); }, "(0 p) "},
        {[] { return VLOperation::leftInput(); }, "(14 p) "},
        {[] { return VLOperation::rightInput(); }, "(15 p) "},
        {[&] { return x->save(13); }, "(3 p) dup 13 pset "},
        {[&] { return x->abs(); }, "(3 p) abs "},
        {[&] { return floor(x); }, "(3 p) floor "},
        {[&] { return fract(x); }, "(3 p) frac "},
        {[&] { return log(x); }, "(3 p) log "},
        {[&] { return log10(x); }, "(3 p) log10 "},
        {[&] { return round(x); }, "(3 p) round "},
        {[&] { return x->midiNoteToFrequency(); }, "(3 p) mtof "},
        {[&] { return x->plus(1); }, "(3 p) 1 + "},
        {[&] { return x->offsetBy(1); }, "(3 p) 1 + "},
        {[&] { return x->minus(1); }, "(3 p) 1 - "},
        {[&] { return x->times(2); }, "(3 p) 2 * "},
        {[&] { return x->scaledBy(2); }, "(3 p) 2 * "},
        {[&] { return x->dividedBy(2); }, "(3 p) 2 / "},
        {[&] { return x * 0.5; }, "(3 p) 0.5 * "},
        {[&] { return 0.5 * x; }, "0.5 (3 p) * "},
        {[&] { return -x; }, "(3 p) 0 swap - "},
        {[&] { return max(x, 2); }, "(3 p) 2 max "},
        {[&] { return max(2, x); }, "(3 p) 2 max "},
        {[&] { return min(2, x); }, "(3 p) 2 min "},
        {[&] { return mixer(x, 1, 0.25); }, "(3 p) 1 0.25 1 swap - cf "},
        {[] { return VLStereoOperation::input()->toMono(); }, "((14 p) (15 p)) add "},
        {[] { return VLStereoOperation::input()->left(); }, "((14 p) (15 p)) drop "},
        {[] { return VLStereoOperation::input()->right(); }, "((14 p) (15 p)) swap drop "},
        {[] { return max(VLStereoOperation::input(), VLStereoOperation::input()); },
         "((14 p) (15 p)) add ((14 p) (15 p)) add max "},
    };
    for (const Case& c : cases) EXPECT_EQ(c.make()->inlineSporth(), c.text);
    // 0.5 * op makes the constant a table slot of its own.
    EXPECT_EQ((0.5 * x)->sporth(), "\"vl\" \"0 0 \" gen_vals \n \n0.5  0 \"vl\" tset\n \n(3 p)  1 \"vl\" tset\n \n" +
                                       kFetch0 + "1 \"vl\" tget *  \n");
    EXPECT_EQ(x->toMono(), x);
    EXPECT_EQ(x->toStereo()->inlineSporth(), "(3 p)  (3 p)  ");
    Stereo in = VLStereoOperation::input();
    EXPECT_EQ(in->toStereo(), in);
}

TEST(VLOperationText, StereoOperatorsWriteTheirStackWords) {
    Stereo s = VLStereoOperation::input();
    const std::string both = "((14 p) (15 p))";
    // With channels 3 and 5 the stack goes 3 5 2 2, rot to 3 2 2 5, mul to 3 2 10, rot rot to 10 3
    // 2, mul to 10 6, swap to 6 10. Each rot lifts the third value from the top to the top.
    EXPECT_EQ((s * 2)->inlineSporth(), both + " 2 dup rot mul rot rot mul swap ");
    // Here the number lies under the channels; one extra rot lifts it to the top and the rest is
    // the same.
    EXPECT_EQ((2 * s)->inlineSporth(), "2 " + both + " rot dup rot mul rot rot mul swap ");
    // Division needs the channel below the number, hence the added swap: 3 2 2 5 becomes 3 2 5 2,
    // which gives 2.5 for the right side.
    EXPECT_EQ((s / 2)->inlineSporth(), both + " 2 dup rot swap / rot rot / swap ");
    // The signal is written twice, once to extract each channel. Both are negated as 0 - x, and
    // the last swap puts left below right again.
    EXPECT_EQ((-s)->inlineSporth(), both + " drop " + both + " swap drop 0 swap - swap 0 swap - swap ");
}

// The stack each frame of `text` leaves, in a fresh interpreter.
std::vector<float> runOnce(const std::string& text) {
    OperationRunner runner;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and would
    // not compile in a function that returns a vector.
    EXPECT_TRUE(runner.compile(text)) << text << ": " << runner.error();
    return runner.frame();
}

TEST(VLOperationText, StereoArithmeticDoesWhatItSaysWhenRun) {
    Stereo s = VLStereoOperation::fromText("3 5 ");
    Stereo t = VLStereoOperation::fromText("10 20 ");
    struct Case {
        Stereo operation;
        std::vector<float> expected;
    } cases[] = {
        {s + t, {13, 25}}, {s - t, {-7, -15}}, {s * 2, {6, 10}}, {2 * s, {6, 10}},
        {s / 2, {1.5f, 2.5f}}, {-s, {-3, -5}},
    };
    // The whole stack is compared, so a leftover value fails the test as well as a wrong one.
    for (const Case& c : cases) EXPECT_EQ(runOnce(c.operation->sporth()), c.expected) << c.operation->inlineSporth();
    EXPECT_EQ(runOnce(mixer(VLOperation::fromText("4 "), VLOperation::fromText("8 "), 1)->sporth()),
              std::vector<float>{4}) << "balance 1 gives the first signal";
    // The sums are 3 + 5 = 8 and 10 + 20 = 30, so a single 30 is left.
    EXPECT_EQ(runOnce(max(s, t)->sporth()), std::vector<float>{30}) << "two stereo operands are summed first";
}

} // namespace
