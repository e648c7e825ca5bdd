/*
 * Connects words to the modules of the DSP layer. Most functions hand moduleWord a module type,
 * its input and output counts, an init and a body for one frame; the body copies the inputs into
 * the module's fields and computes into out. Words that name tables, osc and oscmorph4, do the
 * popping, lookup, init and compute themselves, because strings lie on the stack above their
 * numbers. The oscillator and envelope words also install block loops that read their inputs in
 * place. A table at the end maps the names to these functions.
 */
#include "platform/soundpipe/sp_adsr.hpp"
#include "platform/soundpipe/sp_allpass.hpp"
#include "platform/soundpipe/sp_atone.hpp"
#include "platform/soundpipe/sp_autowah.hpp"
#include "platform/soundpipe/sp_bitcrush.hpp"
#include "platform/soundpipe/sp_blsaw.hpp"
#include "platform/soundpipe/sp_blsquare.hpp"
#include "platform/soundpipe/sp_bltriangle.hpp"
#include "platform/soundpipe/sp_brown.hpp"
#include "platform/soundpipe/sp_buthp.hpp"
#include "platform/soundpipe/sp_butlp.hpp"
#include "platform/soundpipe/sp_clip.hpp"
#include "platform/soundpipe/sp_comb.hpp"
#include "platform/soundpipe/sp_count.hpp"
#include "platform/soundpipe/sp_crossfade.hpp"
#include "platform/soundpipe/sp_dcblock.hpp"
#include "platform/soundpipe/sp_delay.hpp"
#include "platform/soundpipe/sp_dist.hpp"
#include "platform/soundpipe/sp_dmetro.hpp"
#include "platform/soundpipe/sp_expon.hpp"
#include "platform/soundpipe/sp_fosc.hpp"
#include "platform/soundpipe/sp_incr.hpp"
#include "platform/soundpipe/sp_jcrev.hpp"
#include "platform/soundpipe/sp_jitter.hpp"
#include "platform/soundpipe/sp_line.hpp"
#include "platform/soundpipe/sp_lpf18.hpp"
#include "platform/soundpipe/sp_metro.hpp"
#include "platform/soundpipe/sp_mode.hpp"
#include "platform/soundpipe/sp_moogladder.hpp"
#include "platform/soundpipe/sp_noise.hpp"
#include "platform/soundpipe/sp_osc.hpp"
#include "platform/soundpipe/sp_oscmorph.hpp"
#include "platform/soundpipe/sp_pan2.hpp"
#include "platform/soundpipe/sp_panst.hpp"
#include "platform/soundpipe/sp_phasor.hpp"
#include "platform/soundpipe/sp_pinknoise.hpp"
#include "platform/soundpipe/sp_pluck.hpp"
#include "platform/soundpipe/sp_port.hpp"
#include "platform/soundpipe/sp_pshift.hpp"
#include "platform/soundpipe/sp_randh.hpp"
#include "platform/soundpipe/sp_randi.hpp"
#include "platform/soundpipe/sp_reson.hpp"
#include "platform/soundpipe/sp_revsc.hpp"
#include "platform/soundpipe/sp_rms.hpp"
#include "platform/soundpipe/sp_smoothdelay.hpp"
#include "platform/soundpipe/sp_streson.hpp"
#include "platform/soundpipe/sp_tenv.hpp"
#include "platform/soundpipe/sp_tenvx.hpp"
#include "platform/soundpipe/sp_tone.hpp"
#include "platform/soundpipe/sp_vdelay.hpp"
#include "platform/soundpipe/sp_vocwrapper.hpp"
#include "platform/soundpipe/sp_wpkorg35.hpp"
#include "platform/sporth/SporthWordKit.hpp"
#include "platform/sporth/SporthWords.hpp"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

// The words that drive the modules of the DSP layer.
namespace platform::sporth {

// These specialisations stand ahead of the words because a variable template has to be specialised
// before anything uses it for that type. A module not listed keeps the general value.
template <> inline constexpr bool kRunsOnCopy<sp_osc> = true;
template <> inline constexpr bool kRunsOnCopy<sp_metro> = true;
template <> inline constexpr bool kRunsOnCopy<sp_dmetro> = true;
template <> inline constexpr bool kRunsOnCopy<sp_count> = true;
template <> inline constexpr bool kRunsOnCopy<sp_line> = true;
template <> inline constexpr bool kRunsOnCopy<sp_expon> = true;
template <> inline constexpr bool kRunsOnCopy<sp_tenv> = true;
template <> inline constexpr bool kRunsOnCopy<sp_tenvx> = true;
template <> inline constexpr bool kRunsOnCopy<sp_moogladder> = true;

namespace {

using In = const SPFLOAT*;
using Out = SPFLOAT*;

// The one sine cycle "sine" and "fm" read, made on first use. Any thread.
const sp_ftbl& sharedSine() {
    // A static local is initialised once even when several threads arrive together, and later
    // calls just return the reference.
    static const sp_ftbl table = [] {
        sp_ftbl t;
        t.size = 4096;
        t.storage.resize(t.size);
        for (std::size_t i = 0; i < t.size; ++i)
            t.storage[i] = static_cast<SPFLOAT>(std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / 4096.0));
        // The pointer leads into t's own storage, so it relies on the return keeping that buffer.
        // Elision or a vector's move does so; a memberwise copy would leave it pointing at the old
        // one.
        t.tbl = t.storage.data();
        return t;
    }();
    return table;
}

// A module whose init takes only the record.
#define PLAIN_INIT(name) [](sp_data* sp, sp_##name* m, In) { return sp_##name##_init(sp, m); }



// The numbers 3 and 1 are the inputs taken and the outputs left, and must cover the indices that
// the body uses in a and out. The null pointer stands where a filter would take its signal, as
// this source has none.
int blsquare(plumber_data& pd, Call& call) {
    return moduleWord<sp_blsquare, 3, 1>(pd, call, PLAIN_INIT(blsquare), [](sp_data* sp, sp_blsquare* m, In a, Out out) {
        m->freq = a[0];
        m->amp = a[1];
        m->width = a[2];
        sp_blsquare_compute(sp, m, nullptr, out);
    });
}

// Frequency and amplitude are written before the step in each frame, so both can be modulated. The
// step function returns its sample, which the body stores in out.
int blsaw(plumber_data& pd, Call& call) {
    return moduleWord<sp_blsaw, 2, 1>(pd, call, PLAIN_INIT(blsaw), [](sp_data*, sp_blsaw* m, In a, Out out) {
        m->freq = a[0];
        m->amp = a[1];
        out[0] = soundpipe::blsawStep(*m);
    });
}

int bltriangle(plumber_data& pd, Call& call) {
    return moduleWord<sp_bltriangle, 2, 1>(pd, call, PLAIN_INIT(bltriangle),
                                           [](sp_data*, sp_bltriangle* m, In a, Out out) {
                                               m->freq = a[0];
                                               m->amp = a[1];
                                               out[0] = soundpipe::bltriangleStep(*m);
                                           });
}

// The compiled form of "osc". The third input, the phase, is not read here because osc hands it to
// the module at init alone.
void oscStep(Op& op) noexcept {
    auto& m = *static_cast<sp_osc*>(op.state);
    m.freq = *op.in[0];
    m.amp = *op.in[1];
    *op.out[0] = soundpipe::oscStep(m);
}

// Collects the sample in a local and stores it after the module is done, so the module is not
// handed the op's own output. The fourth input was used at init.
void oscmorph4Step(Op& op) noexcept {
    auto& m = *static_cast<sp_oscmorph*>(op.state);
    m.freq = *op.in[0];
    m.amp = *op.in[1];
    m.wtpos = *op.in[2];
    SPFLOAT out = 0.0f;
    sp_oscmorph_compute(op.sp, &m, nullptr, &out);
    *op.out[0] = out;
}

// Serves both "sine" and "osc", which agree on their first two inputs. The BlockModule must live
// until the loop ends, since m refers to what it holds.
void oscBlock(Op& op, std::uint32_t frames) noexcept {
    BlockModule<sp_osc> held(op.state);
    auto& m = *held.get();
    // blockInput hides the stride, so held and varying inputs are indexed alike in the loop.
    const BlockInput freq = blockInput(op, 0), amp = blockInput(op, 1);
    SPFLOAT* const out = op.out[0];
    for (std::uint32_t f = 0; f < frames; ++f) {
        m.freq = freq[f];
        m.amp = amp[f];
        out[f] = soundpipe::oscStep(m);
    }
}

// Works on the module in place and writes straight into the output block. A held input has stride
// 0, so f * stride stays at its single element: at frame 5 a varying input reads element 5 and a
// held one element 0.
void oscmorph4Block(Op& op, std::uint32_t frames) noexcept {
    auto& m = *static_cast<sp_oscmorph*>(op.state);
    for (std::uint32_t f = 0; f < frames; ++f) {
        m.freq = op.in[0][f * op.stride[0]];
        m.amp = op.in[1][f * op.stride[1]];
        m.wtpos = op.in[2][f * op.stride[2]];
        sp_oscmorph_compute(op.sp, &m, nullptr, &op.out[0][f]);
    }
}

// Over a block the oscillators read their inputs where they lie: a copy through one array
// would make each frame's reads wait on the stores just made.
int sine(plumber_data& pd, Call& call) {
    // The table is passed at init with a starting phase of 0, so "sine" needs no name on the
    // stack, unlike "osc".
    const int status = moduleWord<sp_osc, 2, 1>(
        pd, call, [](sp_data* sp, sp_osc* m, In) { return sp_osc_init(sp, m, &sharedSine(), 0.0f); },
        [](sp_data*, sp_osc* m, In a, Out out) {
            m->freq = a[0];
            m->amp = a[1];
            out[0] = soundpipe::oscStep(*m);
        });
    // Replaces the general block routine, and only where moduleWord has installed one, so a call
    // without a block routine stays without.
    if (pd.mode == PLUMBER_INIT && call.computeBlock) call.computeBlock = &oscBlock;
    return status;
}

// Takes frequency, amplitude, phase and table name in push order. The name is on top, so it is
// popped before the three numbers, and this happens in every mode to keep the stack balanced.
int osc(plumber_data& pd, Call& call) {
    const char* name = sporth_stack_pop_string(&pd.sporth);
    SPFLOAT a[3];
    popInputs(pd, a);
    if (pd.mode == PLUMBER_COMPUTE) {
        sp_osc& m = stateOf<sp_osc>(call);
        m.freq = a[0];
        m.amp = a[1];
        push(pd, soundpipe::oscStep(m));
        return PLUMBER_OK;
    }
    // Modes other than compute and init end here, with the operands popped and nothing pushed.
    if (pd.mode != PLUMBER_INIT) return PLUMBER_OK;
    const sp_ftbl* table = name != nullptr ? findTable(pd, name) : nullptr;
    if (table == nullptr) return failCall(pd, call, "no table named \"" + std::string(name ? name : "") + "\"");
    sp_osc* m = makeState<sp_osc>(call);
    // The null test comes first so that init does not run on a missing module.
    if (m == nullptr || sp_osc_init(pd.sp, m, table, a[2]) != SP_OK) return failCall(pd, call, "cannot start");
    // The compiled routines are set after a successful init, so a failed call does not gain a step
    // that would run an unready module.
    call.compute = &oscStep;
    call.computeBlock = &oscBlock;
    // Stands in for the sample so that the words after this one find the same stack depth at init
    // as in a compute pass.
    push(pd, 0.0f);
    return PLUMBER_OK;
}

// Takes frequency, amplitude, table position, phase and four table names in push order. The
// position can move in each frame, while the phase matters at init alone.
int oscmorph4(plumber_data& pd, Call& call) {
    const char* names[4];
    // Counts 3, 2, 1, 0, which puts the names back in the order they were written, names[0] being
    // the first.
    for (int i = 4; i-- > 0;) names[i] = sporth_stack_pop_string(&pd.sporth);
    SPFLOAT a[4];
    popInputs(pd, a);
    if (pd.mode == PLUMBER_COMPUTE) {
        sp_oscmorph& m = stateOf<sp_oscmorph>(call);
        m.freq = a[0];
        m.amp = a[1];
        m.wtpos = a[2];
        SPFLOAT out = 0.0f;
        sp_oscmorph_compute(pd.sp, &m, nullptr, &out);
        push(pd, out);
        return PLUMBER_OK;
    }
    if (pd.mode != PLUMBER_INIT) return PLUMBER_OK;
    // All four tables are found before the module is made, so an unknown name fails without
    // creating state.
    sp_ftbl* tables[4];
    for (int i = 0; i < 4; ++i) {
        tables[i] = names[i] != nullptr ? findTable(pd, names[i]) : nullptr;
        if (tables[i] == nullptr)
            return failCall(pd, call, "no table named \"" + std::string(names[i] ? names[i] : "") + "\"");
    }
    sp_oscmorph* m = makeState<sp_oscmorph>(call);
    if (m == nullptr || sp_oscmorph_init(pd.sp, m, tables, 4, a[3]) != SP_OK)
        return failCall(pd, call, "cannot start");
    call.compute = &oscmorph4Step;
    call.computeBlock = &oscmorph4Block;
    push(pd, 0.0f);
    return PLUMBER_OK;
}

// Five inputs in the order frequency, amplitude, carrier, modulator and index, all rewritten per
// frame. The oscillator reads the same sine table as "sine".
int fm(plumber_data& pd, Call& call) {
    return moduleWord<sp_fosc, 5, 1>(
        pd, call, [](sp_data* sp, sp_fosc* m, In) { return sp_fosc_init(sp, m, &sharedSine()); },
        [](sp_data* sp, sp_fosc* m, In a, Out out) {
            m->freq = a[0];
            m->amp = a[1];
            m->car = a[2];
            m->mod = a[3];
            m->indx = a[4];
            sp_fosc_compute(sp, m, nullptr, out);
        });
}

// The second input goes to the init. Later frames still pop it but ignore it, so changing it while
// running has no effect.
int phasor(plumber_data& pd, Call& call) {
    return moduleWord<sp_phasor, 2, 1>(
        pd, call, [](sp_data* sp, sp_phasor* m, In a) { return sp_phasor_init(sp, m, a[1]); },
        [](sp_data* sp, sp_phasor* m, In a, Out out) {
            m->freq = a[0];
            sp_phasor_compute(sp, m, nullptr, out);
        });
}

// The first input goes to the compute call by pointer and not into a field. The fourth is used by
// the init alone.
int pluck(plumber_data& pd, Call& call) {
    return moduleWord<sp_pluck, 4, 1>(
        pd, call, [](sp_data* sp, sp_pluck* m, In a) { return sp_pluck_init(sp, m, a[3]); },
        [](sp_data* sp, sp_pluck* m, In a, Out out) {
            m->freq = a[1];
            m->amp = a[2];
            sp_pluck_compute(sp, m, &a[0], out);
        });
}

// All five inputs are plain controls, so the compute call gets a null signal.
int voc(plumber_data& pd, Call& call) {
    return moduleWord<sp_vocwrapper, 5, 1>(pd, call, PLAIN_INIT(vocwrapper),
                                           [](sp_data* sp, sp_vocwrapper* m, In a, Out out) {
                                               m->freq = a[0];
                                               m->pos = a[1];
                                               m->diam = a[2];
                                               m->tenseness = a[3];
                                               m->nasal = a[4];
                                               sp_vocwrapper_compute(sp, m, nullptr, out);
                                           });
}

// The step takes the record by reference as well as the module, so sp must not be null here;
// metroStep and dmetroStep need the module alone.
int noise(plumber_data& pd, Call& call) {
    return moduleWord<sp_noise, 1, 1>(pd, call, PLAIN_INIT(noise), [](sp_data* sp, sp_noise* m, In a, Out out) {
        m->amp = a[0];
        out[0] = soundpipe::noiseStep(*sp, *m);
    });
}

int pinknoise(plumber_data& pd, Call& call) {
    return moduleWord<sp_pinknoise, 1, 1>(pd, call, PLAIN_INIT(pinknoise),
                                          [](sp_data* sp, sp_pinknoise* m, In a, Out out) {
                                              m->amp = a[0];
                                              sp_pinknoise_compute(sp, m, nullptr, out);
                                          });
}

// With an input count of 0 nothing is popped, which is why the body leaves its input parameter
// unnamed.
int brown(plumber_data& pd, Call& call) {
    return moduleWord<sp_brown, 0, 1>(pd, call, PLAIN_INIT(brown), [](sp_data* sp, sp_brown* m, In, Out out) {
        sp_brown_compute(sp, m, nullptr, out);
    });
}

// The rate limits come after the amplitude, the lower one first.
int jitter(plumber_data& pd, Call& call) {
    return moduleWord<sp_jitter, 3, 1>(pd, call, PLAIN_INIT(jitter), [](sp_data* sp, sp_jitter* m, In a, Out out) {
        m->amp = a[0];
        m->cpsMin = a[1];
        m->cpsMax = a[2];
        out[0] = soundpipe::jitterStep(*sp, *m);
    });
}

// A random source over min ... max at `freq` new values a second.
template <class Module, int (*Init)(sp_data*, Module*), float (*Step)(sp_data&, Module&) noexcept>
int randomRange(plumber_data& pd, Call& call) {
    // Init and Step are template arguments, not function parameters, so the lambdas can use them
    // without capturing anything. "randh" and "randi" differ in these arguments and share the
    // body.
    return moduleWord<Module, 3, 1>(pd, call, [](sp_data* sp, Module* m, In) { return Init(sp, m); },
                                    [](sp_data* sp, Module* m, In a, Out out) {
                                        m->min = a[0];
                                        m->max = a[1];
                                        m->freq = a[2];
                                        out[0] = Step(*sp, *m);
                                    });
}

// The input is a rate, whereas "dmetro" below takes a time.
int metro(plumber_data& pd, Call& call) {
    return moduleWord<sp_metro, 1, 1>(pd, call, PLAIN_INIT(metro), [](sp_data*, sp_metro* m, In a, Out out) {
        m->freq = a[0];
        out[0] = soundpipe::metroStep(*m);
    });
}

int dmetro(plumber_data& pd, Call& call) {
    return moduleWord<sp_dmetro, 1, 1>(pd, call, PLAIN_INIT(dmetro), [](sp_data*, sp_dmetro* m, In a, Out out) {
        m->time = a[0];
        out[0] = soundpipe::dmetroStep(*m);
    });
}

// The fields of a triggered segment or envelope (trigger, then three values).
template <class Module>
inline void setStages(Module* m, In a) noexcept {
    // The branch is chosen at compile time by whether the module has a field named atk. The other
    // branch is discarded, so a module need not have both sets of names. a[0], the trigger, is
    // left to the caller.
    if constexpr (requires { m->atk; }) {
        m->atk = a[1];
        m->hold = a[2];
        m->rel = a[3];
    } else {
        m->a = a[1];
        m->dur = a[2];
        m->b = a[3];
    }
}

// The same over a block, each input read where it lies (see "sine").
template <class Module, float (*Step)(Module&, float) noexcept>
void stagesBlock(Op& op, std::uint32_t frames) noexcept {
    // Must outlive both loops below, as m refers to the module it holds.
    BlockModule<Module> held(op.state);
    auto& m = *held.get();
    const BlockInput trigger = blockInput(op, 0), first = blockInput(op, 1), second = blockInput(op, 2),
                     third = blockInput(op, 3);
    SPFLOAT* const out = op.out[0];
    // When the three values hold over the block they are set once: 64 frames need one setStages
    // call instead of 64. The trigger is still read per frame, since it may fire anywhere in the
    // block.
    if (first.holds() && second.holds() && third.holds()) {
        // The leading 0 fills the trigger's place, which setStages does not read.
        const SPFLOAT a[4] = {0.0f, first[0], second[0], third[0]};
        setStages(&m, a);
        for (std::uint32_t f = 0; f < frames; ++f) out[f] = Step(m, trigger[f]);
        return;
    }
    // The values are set before the step, so a trigger in this frame works with this frame's
    // values.
    for (std::uint32_t f = 0; f < frames; ++f) {
        const SPFLOAT a[4] = {trigger[f], first[f], second[f], third[f]};
        setStages(&m, a);
        out[f] = Step(m, a[0]);
    }
}

// A triggered segment or envelope: the trigger and its three values.
template <class Module, int (*Init)(sp_data*, Module*), float (*Step)(Module&, float) noexcept>
int stagesWord(plumber_data& pd, Call& call) {
    // "line", "expon", "tenv" and "tenvx" are all made from this template. The fields are filled
    // before the step, in the same order as in stagesBlock, so both routes agree.
    const int status = moduleWord<Module, 4, 1>(pd, call, [](sp_data* sp, Module* m, In) { return Init(sp, m); },
                                                [](sp_data*, Module* m, In a, Out out) {
                                                    setStages(m, a);
                                                    out[0] = Step(*m, a[0]);
                                                });
    // The module type and step carry over as template arguments, so the block loop calls the same
    // step function as the single frame does.
    if (pd.mode == PLUMBER_INIT && call.computeBlock) call.computeBlock = &stagesBlock<Module, Step>;
    return status;
}

// The first input is the gate, passed by pointer; the four stage values are refreshed in each
// frame, so they can change while a note sounds.
int adsr(plumber_data& pd, Call& call) {
    return moduleWord<sp_adsr, 5, 1>(pd, call, PLAIN_INIT(adsr), [](sp_data* sp, sp_adsr* m, In a, Out out) {
        m->atk = a[1];
        m->dec = a[2];
        m->sus = a[3];
        m->rel = a[4];
        sp_adsr_compute(sp, m, &a[0], out);
    });
}

// The second input is used twice: the init gets its first value and each frame then updates htime,
// so the glide time may vary.
int port(plumber_data& pd, Call& call) {
    return moduleWord<sp_port, 2, 1>(
        pd, call, [](sp_data* sp, sp_port* m, In a) { return sp_port_init(sp, m, a[1]); },
        [](sp_data*, sp_port* m, In a, Out out) {
            m->htime = a[1];
            out[0] = soundpipe::portStep(*m, a[0]);
        });
}

// The signal that drives the counter comes first, followed by the count and the mode.
int count(plumber_data& pd, Call& call) {
    return moduleWord<sp_count, 3, 1>(pd, call, PLAIN_INIT(count), [](sp_data*, sp_count* m, In a, Out out) {
        m->count = a[1];
        m->mode = a[2];
        out[0] = soundpipe::countStep(*m, a[0]);
    });
}

// The fifth input is handed to the init alone; step size and limits stay adjustable in each frame.
int incr(plumber_data& pd, Call& call) {
    return moduleWord<sp_incr, 5, 1>(
        pd, call, [](sp_data* sp, sp_incr* m, In a) { return sp_incr_init(sp, m, a[4]); },
        [](sp_data*, sp_incr* m, In a, Out out) {
            m->step = a[1];
            m->min = a[2];
            m->max = a[3];
            out[0] = soundpipe::incrStep(*m, a[0]);
        });
}

// The two signals come first and the position last, so they go to the step as arguments and the
// position into a field.
int crossfade(plumber_data& pd, Call& call) {
    return moduleWord<sp_crossfade, 3, 1>(pd, call, PLAIN_INIT(crossfade),
                                          [](sp_data*, sp_crossfade* m, In a, Out out) {
                                              m->pos = a[2];
                                              out[0] = soundpipe::crossfadeStep(*m, a[0], a[1]);
                                          });
}

// A filter word: the signal, then `Fields` control inputs copied into the module by `set`.
template <class Module, std::size_t Fields, class Init, class Set, class Compute>
inline int filterWord(plumber_data& pd, Call& call, Init init, Set, Compute) noexcept {
    // Set and Compute arrive as types and are constructed anew inside the lambda, so it captures
    // nothing; this works because the lambdas passed in have no captures either. a + 1 skips the
    // signal, which makes c[0] the second input.
    return moduleWord<Module, Fields + 1, 1>(pd, call, init, [](sp_data* sp, Module* m, In a, Out out) {
        Set{}(m, a + 1);
        Compute{}(sp, m, &a[0], out);
    });
}

// Defines a whole filter word from the module's name, a count of controls and the assignments that
// copy them. The assignments are variadic so that they may be empty, and the void casts keep such
// a filter free of unused-parameter warnings. The name is pasted into the type, init and compute
// names, so all three must follow the sp_ pattern.
#define FILTER(word, name, fields, ...)                                                                      \
    int word(plumber_data& pd, Call& call) {                                                                 \
        return filterWord<sp_##name, fields>(pd, call, PLAIN_INIT(name),                                     \
                                             [](sp_##name* m, In c) { (void)m; (void)c; __VA_ARGS__; },      \
                                             [](sp_data* sp, sp_##name* m, In in, Out out) {                 \
                                                 sp_##name##_compute(sp, m, in, out);                        \
                                             });                                                             \
    }

// The count must match the c elements that are read: moogladder states 2, reads c[0] and c[1], and
// so takes three inputs with the signal. The signal is pushed first and the controls follow in the
// order of c.
FILTER(tone, tone, 1, m->hp = c[0])
FILTER(atone, atone, 1, m->hp = c[0])
FILTER(butlp, butlp, 1, m->freq = c[0])
FILTER(buthp, buthp, 1, m->freq = c[0])
FILTER(moogladder, moogladder, 2, m->freq = c[0]; m->res = c[1])
FILTER(wpkorg35, wpkorg35, 3, m->cutoff = c[0]; m->res = c[1]; m->saturation = c[2])
FILTER(lpf18, lpf18, 3, m->cutoff = c[0]; m->res = c[1]; m->dist = c[2])
FILTER(reson, reson, 2, m->freq = c[0]; m->bw = c[1])
FILTER(mode, mode, 2, m->freq = c[0]; m->q = c[1])
FILTER(streson, streson, 2, m->freq = c[0]; m->fdbgain = c[1])
FILTER(dcblock, dcblock, 0, )
FILTER(autowah, autowah, 3, m->level = c[0]; m->wah = c[1]; m->wet_dry = c[2])
FILTER(pshift, pshift, 3, m->shift = c[0]; m->window = c[1]; m->xfade = c[2])
FILTER(dist, dist, 4, m->pregain = c[0]; m->postgain = c[1]; m->shape1 = c[2]; m->shape2 = c[3])
FILTER(clip, clip, 1, m->lim = c[0])
FILTER(bitcrush, bitcrush, 2, m->bitdepth = c[0]; m->srate = c[1])
FILTER(rms, rms, 0, )
FILTER(jcrev, jcrev, 0, )

int delay(plumber_data& pd, Call& call) {
    // The third input goes to the init alone, so the delay keeps the time it started with; the
    // feedback can vary.
    return moduleWord<sp_delay, 3, 1>(
        pd, call, [](sp_data* sp, sp_delay* m, In a) { return sp_delay_init(sp, m, a[2]); },
        [](sp_data*, sp_delay* m, In a, Out out) {
            m->feedback = a[1];
            out[0] = soundpipe::delayStep(*m, a[0]);
        });
}

// Unlike "delay", the time is a live control in a[2], while the fourth input is read at init
// alone.
int vdelay(plumber_data& pd, Call& call) {
    return moduleWord<sp_vdelay, 4, 1>(
        pd, call, [](sp_data* sp, sp_vdelay* m, In a) { return sp_vdelay_init(sp, m, a[3]); },
        [](sp_data* sp, sp_vdelay* m, In a, Out out) {
            m->feedback = a[1];
            m->del = a[2];
            sp_vdelay_compute(sp, m, &a[0], out);
        });
}

int smoothdelay(plumber_data& pd, Call& call) {
    return moduleWord<sp_smoothdelay, 5, 1>(
        pd, call,
        [](sp_data* sp, sp_smoothdelay* m, In a) {
            // Checked before the cast because converting a negative, NaN or too large float to an
            // unsigned integer is undefined. Such values become 0, and the limit of 1.0e9 lies
            // well below the 32-bit maximum of about 4.29e9.
            const SPFLOAT interp = a[4] >= 0.0f && a[4] < 1.0e9f ? a[4] : 0.0f;
            return sp_smoothdelay_init(sp, m, a[3], static_cast<std::uint32_t>(interp));
        },
        [](sp_data*, sp_smoothdelay* m, In a, Out out) {
            m->feedback = a[1];
            m->del = a[2];
            out[0] = soundpipe::smoothdelayStep(*m, a[0]);
        });
}

// A reverberating loop: the signal and its reverberation time, the loop time read at init.
template <class Module, int (*Init)(sp_data*, Module*, SPFLOAT),
          int (*Compute)(sp_data*, Module*, const SPFLOAT*, SPFLOAT*)>
int loopWord(plumber_data& pd, Call& call) {
    // The loop time is fixed at init, so later changes of the third input are popped and ignored.
    // "comb" and "allpass" are both made from this body.
    return moduleWord<Module, 3, 1>(pd, call, [](sp_data* sp, Module* m, In a) { return Init(sp, m, a[2]); },
                                    [](sp_data* sp, Module* m, In a, Out out) {
                                        m->revtime = a[1];
                                        Compute(sp, m, &a[0], out);
                                    });
}

// One signal in and two out: the counts 2 and 2 cover the signal with its position and the two
// channels.
int pan(plumber_data& pd, Call& call) {
    return moduleWord<sp_pan2, 2, 2>(pd, call, PLAIN_INIT(pan2), [](sp_data* sp, sp_pan2* m, In a, Out out) {
        m->pan = a[1];
        sp_pan2_compute(sp, m, &a[0], &out[0], &out[1]);
    });
}

// The stereo counterpart of "pan": two signals come first, so the position moves to the third
// place.
int panst(plumber_data& pd, Call& call) {
    return moduleWord<sp_panst, 3, 2>(pd, call, PLAIN_INIT(panst), [](sp_data* sp, sp_panst* m, In a, Out out) {
        m->pan = a[2];
        sp_panst_compute(sp, m, &a[0], &a[1], &out[0], &out[1]);
    });
}

// The two channels are passed by pointer, and feedback and low-pass frequency are written first so
// that this frame uses them.
int revsc(plumber_data& pd, Call& call) {
    return moduleWord<sp_revsc, 4, 2>(pd, call, PLAIN_INIT(revsc), [](sp_data* sp, sp_revsc* m, In a, Out out) {
        m->feedback = a[2];
        m->lpfreq = a[3];
        sp_revsc_compute(sp, m, &a[0], &a[1], &out[0], &out[1]);
    });
}

#undef FILTER
#undef PLAIN_INIT

// A key is the word as written in a program and may differ from the function, as "cf" does from
// crossfade. Words without a function of their own, such as "randh", "line" and "comb", name a
// template with the module's init and its step or compute.
constexpr std::pair<std::string_view, WordFunction> kModuleWords[] = {
    {"sine", &sine}, {"blsquare", &blsquare}, {"blsaw", &blsaw}, {"bltriangle", &bltriangle}, {"osc", &osc},
    {"oscmorph4", &oscmorph4}, {"fm", &fm}, {"phasor", &phasor}, {"pluck", &pluck}, {"voc", &voc},
    {"noise", &noise}, {"pinknoise", &pinknoise}, {"brown", &brown}, {"jitter", &jitter}, {"randh", &randomRange<sp_randh, &sp_randh_init, &soundpipe::randhStep>},
    {"randi", &randomRange<sp_randi, &sp_randi_init, &soundpipe::randiStep>}, {"metro", &metro}, {"dmetro", &dmetro}, {"line", &stagesWord<sp_line, &sp_line_init, &soundpipe::lineStep>},
    {"expon", &stagesWord<sp_expon, &sp_expon_init, &soundpipe::exponStep>},
    {"tenv", &stagesWord<sp_tenv, &sp_tenv_init, &soundpipe::tenvStep>},
    {"tenvx", &stagesWord<sp_tenvx, &sp_tenvx_init, &soundpipe::tenvxStep>}, {"adsr", &adsr}, {"port", &port}, {"count", &count}, {"incr", &incr},
    {"cf", &crossfade}, {"tone", &tone}, {"atone", &atone}, {"butlp", &butlp}, {"buthp", &buthp},
    {"moogladder", &moogladder}, {"wpkorg35", &wpkorg35}, {"lpf18", &lpf18}, {"reson", &reson}, {"mode", &mode},
    {"streson", &streson}, {"dcblock", &dcblock}, {"autowah", &autowah}, {"pshift", &pshift}, {"dist", &dist},
    {"clip", &clip}, {"bitcrush", &bitcrush}, {"rms", &rms}, {"delay", &delay}, {"vdelay", &vdelay},
    {"smoothdelay", &smoothdelay}, {"jcrev", &jcrev}, {"comb", &loopWord<sp_comb, &sp_comb_init, &sp_comb_compute>}, {"allpass", &loopWord<sp_allpass, &sp_allpass_init, &sp_allpass_compute>}, {"pan", &pan},
    {"panst", &panst}, {"revsc", &revsc},
};

} // namespace

// The span views a constant array with static storage, so callers may keep it for as long as the
// program runs.
std::span<const std::pair<std::string_view, WordFunction>> moduleWordFunctions() noexcept { return kModuleWords; }

} // namespace platform::sporth
