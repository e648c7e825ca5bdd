/*
 * Builds operation nodes for arithmetic by pairing a short stack program with its operands;
 * nothing is calculated here. The operand list fixes what lies on the stack when the words run,
 * the last operand on top. Mono results go through binary or extreme, which differ in whether the
 * operands may change places. A stereo program has to leave the left value below the right, which
 * is why the stereo forms shuffle with dup, rot and swap; rot lifts the third value to the top.
 */
#include "framework/Common/Operations/VLOperationOperators.hpp"

namespace {

bool isComputed(const VLArgument& a) { return dynamic_cast<VLComputedParameter*>(a.parameter.get()) != nullptr; }

// The computed operand first (reduced to mono), then the other; two computed operands are
// both reduced to mono.
std::shared_ptr<VLOperation> extreme(const char* word, const VLArgument& a, const VLArgument& b) {
    if (isComputed(a) && isComputed(b))
        return VLOperation::create(word, "", {a.parameter->toMono(), b.parameter->toMono()});
    // Changing places does no harm because max and min do not depend on operand order: max(3, x)
    // is written as x, 3, max.
    if (!isComputed(a) && isComputed(b)) return VLOperation::create(word, "", {b.parameter->toMono(), a});
    // Also reached when neither operand is computed; toMono then turns the number a into an
    // operation.
    return VLOperation::create(word, "", {a.parameter->toMono(), b});
}

// Keeps the operand order, which - and / depend on: 5 and 2 with "-" leave 5 below 2 and give 3.
// Operand a must hold a parameter, since it is dereferenced.
std::shared_ptr<VLOperation> binary(const char* word, const VLArgument& a, const VLArgument& b) {
    return VLOperation::create(word, "", {a.parameter->toMono(), b});
}

// left() and right() wrap each operand in mono operations, so the program starts from four single
// values.
std::shared_ptr<VLStereoOperation> channelwise(const char* word, const std::shared_ptr<VLStereoOperation>& s,
                                               const std::shared_ptr<VLStereoOperation>& t) {
    return VLStereoOperation::create(word, "", {s->left(), s->right(), t->left(), t->right()});
}

} // namespace

std::shared_ptr<VLOperation> operator+(VLArgument a, VLArgument b) { return binary("+", a, b); }
std::shared_ptr<VLOperation> operator-(VLArgument a, VLArgument b) { return binary("-", a, b); }
std::shared_ptr<VLOperation> operator*(VLArgument a, VLArgument b) { return binary("*", a, b); }
std::shared_ptr<VLOperation> operator/(VLArgument a, VLArgument b) { return binary("/", a, b); }
// With 5 on the stack, "0 swap" gives 0 5 and "-" gives -5.
std::shared_ptr<VLOperation> operator-(VLArgument a) { return VLOperation::create("0 swap -", "", {a}); }

std::shared_ptr<VLOperation> max(VLArgument a, VLArgument b) { return extreme("max", a, b); }
std::shared_ptr<VLOperation> min(VLArgument a, VLArgument b) { return extreme("min", a, b); }
// Where std::max is declared, an unqualified call on two shared pointers finds it too. This exact
// overload wins over that template; the VLArgument form needs a conversion and would lose to it,
// comparing pointers.
std::shared_ptr<VLOperation> max(const std::shared_ptr<VLOperation>& a, const std::shared_ptr<VLOperation>& b) {
    return extreme("max", a, b);
}
std::shared_ptr<VLOperation> min(const std::shared_ptr<VLOperation>& a, const std::shared_ptr<VLOperation>& b) {
    return extreme("min", a, b);
}
// Each stereo operand is summed before the comparison: (1, 2) and (4, -3) become 3 and 1, so the
// result is 3.
std::shared_ptr<VLOperation> max(const std::shared_ptr<VLStereoOperation>& a,
                                 const std::shared_ptr<VLStereoOperation>& b) {
    return extreme("max", a, b);
}
std::shared_ptr<VLOperation> min(const std::shared_ptr<VLStereoOperation>& a,
                                 const std::shared_ptr<VLStereoOperation>& b) {
    return extreme("min", a, b);
}

std::shared_ptr<VLOperation> mixer(VLArgument a, VLArgument b, VLArgument balance) {
    // A balance of 0.25 becomes 1 - 0.25 = 0.75, the position handed to cf above a and b.
    return VLOperation::create("1 swap - cf", "", {a, b, balance});
}

std::shared_ptr<VLStereoOperation> operator*(const std::shared_ptr<VLStereoOperation>& s, VLArgument b) {
    // From L R b, "dup rot mul" leaves L b Rb, "rot rot mul" leaves Rb Lb, and "swap" restores the
    // channel order.
    return VLStereoOperation::create("dup rot mul rot rot mul swap", "", {s, b});
}
std::shared_ptr<VLStereoOperation> operator*(VLArgument b, const std::shared_ptr<VLStereoOperation>& s) {
    // Here b lies below both channels, so one more "rot" first turns b L R into L R b.
    return VLStereoOperation::create("rot dup rot mul rot rot mul swap", "", {b, s});
}
std::shared_ptr<VLStereoOperation> operator*(const std::shared_ptr<VLStereoOperation>& s,
                                             const std::shared_ptr<VLStereoOperation>& b) {
    return VLStereoOperation::create("dup rot mul rot rot mul swap", "", {s, b});
}
std::shared_ptr<VLStereoOperation> operator/(const std::shared_ptr<VLStereoOperation>& s, VLArgument b) {
    // The inner "swap" puts the divisor on top: L b b R becomes L b R b, so "/" gives R/b and not
    // b/R.
    return VLStereoOperation::create("dup rot swap / rot rot / swap", "", {s, b});
}
std::shared_ptr<VLStereoOperation> operator-(const std::shared_ptr<VLStereoOperation>& s) {
    // The right channel is negated first, then the left: L R, L -R, -R L, -R -L, and the last
    // "swap" gives -L -R.
    return VLStereoOperation::create("0 swap - swap 0 swap - swap", "", {s->left(), s->right()});
}
// Left of s, right of s, left of t, right of t: "rot" brings the right of s up, "+" joins
// the rights, two "rot"s bring the lefts up, "+" joins them and "swap" puts left below.
std::shared_ptr<VLStereoOperation> operator+(const std::shared_ptr<VLStereoOperation>& s,
                                             const std::shared_ptr<VLStereoOperation>& t) {
    return channelwise("rot + rot rot + swap", s, t);
}
// As the sum, with "swap" first so that the right of t is subtracted from the right of s.
std::shared_ptr<VLStereoOperation> operator-(const std::shared_ptr<VLStereoOperation>& s,
                                             const std::shared_ptr<VLStereoOperation>& t) {
    return channelwise("rot swap - rot rot - swap", s, t);
}
