/*
 * Builds the sound panel of a two-layer instrument and keeps it in step with the engine. loadView
 * creates the views and fills the outlets, which the arrangement helpers, parameter binding and
 * refresh methods then lock and use, so it has to run first. Engine changes come in through
 * notifications and button callbacks and lead to new titles, hidden oscillator controls or a
 * dimmed second envelope. Choosing a sound goes out through the conductor, either by stepping
 * through a list or through a child browser that works on selectedLayer. Closures kept by views
 * hold the panel weakly.
 */
#include "app/panels/MoreController.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/Extensions/FindSubviews.hpp"
#include "app/Extensions/UIConstants.hpp"
#include "app/controls/ImageKnob.hpp"
#include "app/controls/ParameterTextButton.hpp"
#include "app/controls/TitleLabel.hpp"
#include "app/controls/ToggleSwitchOrbel.hpp"
#include "app/controls/WaveformPicker.hpp"
#include "app/panels/PCMController.hpp"
#include "app/panels/PanelViews.hpp"
#include "app/panels/SoundLists.hpp"

#include "platform/uikit/NSLayoutConstraint.hpp"
#include "platform/uikit/UIStoryboard.hpp"

#include <algorithm>
#include <array>
#include <cmath>

using P = BaseParameter;
namespace pv = panel_views;

namespace {

// Gives an empty list both when there is no conductor and when the conductor returns no database,
// so callers need only deal with an empty list.
std::vector<SFZDefinition> databaseSounds(const Conductor* conductor) {
    if (!conductor) return {};
    const auto database = conductor->loadSoundDatabase();
    return database ? database->sfzs() : std::vector<SFZDefinition>{};
}

// The name of the sound whose id a sound parameter holds; "n/a" for a value that is no
// whole sound number or no sound of the list.
std::string soundName(const std::vector<SFZDefinition>& sounds, double value) {
    // These checks must come before the cast: converting NaN, infinity or a double outside the
    // integer's range to std::int64_t is undefined behaviour. The limit of 1e12 lies well inside
    // that range.
    if (!std::isfinite(value) || value < 0 || value > 1e12) return "n/a";
    const auto id = static_cast<std::int64_t>(value);
    const auto it = std::ranges::find_if(sounds, [id](const SFZDefinition& s) { return s.id == id; });
    return it == sounds.end() ? "n/a" : it->name;
}

// The text size the phone's fitted fonts come to in the compact arrangement (one point above
// what the reference caption holds).
constexpr CGFloat kCompactTextSize = 9;

// The views of a layer's box that have no outlet, placed by the compact arrangement.
struct CompactLayerViews {
    // The pointers are weak because the layout closure installed in loadView keeps a copy of this
    // struct, and that copy should not prolong the views' lives.
    std::weak_ptr<UIView> box, left, right, modeCaption, envelopeCaption;
};

// A layer's views that both arrangements place.
struct LayerViews {
    // Strong pointers, locked afresh for one arrangement pass and dropped after it. An entry is
    // null when its outlet is empty or its view is gone.
    std::shared_ptr<UIView> sound, mode, volume, semi, detune, pan, pwm, pwmBox, osc, wave;
    std::array<std::shared_ptr<UIView>, 4> envelope;
};

// The two initialisers must list the outlets in the field order of LayerViews. Nearly all the
// fields have the same type, so a swapped pair would still compile and would put a control in
// another one's place.
std::array<LayerViews, 2> layerViews(const MoreController& panel) {
    return {{
        {panel.layer1SoundButton.lock(), panel.layer1OscToggle.lock(), panel.layer1VolumeKnob.lock(),
         panel.layer1SemiTuneKnob.lock(), panel.layer1DetuneKnob.lock(), panel.layer1PanKnob.lock(),
         panel.layer1PWMKnob.lock(), panel.layer1PWMContainer.lock(), panel.layer1OscContainer.lock(),
         panel.layer1OscWavePicker.lock(),
         {panel.attackKnob.lock(), panel.decayKnob.lock(), panel.sustainKnob.lock(), panel.releaseKnob.lock()}},
        {panel.layer2SoundButton.lock(), panel.layer2OscToggle.lock(), panel.layer2VolumeKnob.lock(),
         panel.layer2SemiTuneKnob.lock(), panel.layer2DetuneKnob.lock(), panel.layer2PanKnob.lock(),
         panel.layer2PWMKnob.lock(), panel.layer2PWMContainer.lock(), panel.layer2OscContainer.lock(),
         panel.layer2OscWavePicker.lock(),
         {panel.attack2Knob.lock(), panel.decay2Knob.lock(), panel.sustain2Knob.lock(), panel.release2Knob.lock()}},
    }};
}

// Runs `place` with each layer's index, views and box (a layer without its box is left out).
template <class Place>
void forEachLayerBox(const MoreController& panel, const std::array<CompactLayerViews, 2>& compact, Place place) {
    // The outlets are locked once per pass. The index passed to `place` is the layer's own, so
    // layer 2 keeps its lower row even when layer 1's box is gone.
    const auto layers = layerViews(panel);
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (const auto box = compact[i].box.lock()) place(i, layers[i], compact[i], box);
}

// The compact arrangement, in a panel `width` points wide: a row for each layer (its sound
// chooser and mode switch above, its voice knobs, oscillator and envelope knobs below) and
// the mix box beside both rows.
void arrangeCompact(const MoreController& panel, const std::array<CompactLayerViews, 2>& compact,
                    pv::Arrangement& arrangement, CGFloat width) {
    constexpr CGFloat kKnob = 34, kKnobY = 32, kPitch = 58, kRowHeight = 84, kMixWidth = 80, kMargin = 16;
    // For a width of 812 the rows get 812 - 32 - 80 - 8 = 692 points. The lower bound of 0 keeps a
    // very narrow panel from giving the boxes a negative width.
    const CGFloat rowWidth = std::max<CGFloat>(0, width - 2 * kMargin - kMixWidth - 8);
    forEachLayerBox(panel, compact, [&](std::size_t i, const LayerViews& layer, const CompactLayerViews& views,
                                        const std::shared_ptr<UIView>& box) {
        // The first row starts at y 4 and the second at 4 + 88 = 92, ending at 176. The mix box
        // below is 2 * 84 + 4 = 172 high from the same top, so both end level.
        arrangement.place(box, CGRect(kMargin, 4 + static_cast<CGFloat>(i) * (kRowHeight + 4), rowWidth, kRowHeight));
        // The heading has no outlet and is found as the box's first subview. loadView must
        // therefore go on adding the title before anything else in the box.
        arrangement.place(box->subviews().front(), CGRect(8, 8, 56, 16));
        arrangement.place(views.left.lock(), CGRect(66, 4, 24, 24));
        arrangement.place(layer.sound, CGRect(94, 4, 170, 24));
        arrangement.place(views.right.lock(), CGRect(268, 4, 24, 24));
        arrangement.place(layer.mode, CGRect(302, 5, pv::kCompactSwitchSize.width, 22));
        arrangement.place(views.modeCaption.lock(), CGRect(350, 9, 64, 14));
        CGFloat x = 14;
        for (const auto& knob : {layer.volume, layer.semi, layer.detune, layer.pan}) {
            arrangement.placeWithCaption(knob, CGRect(x, kKnobY, kKnob, kKnob));
            x += kPitch;
        }
        // After four knobs x is 14 + 4 * 58 = 246, so this box starts at 236. The PWM knob is its
        // child and is placed in its coordinates: 10 points in brings it back to 246, in step with
        // the other knobs.
        arrangement.place(layer.pwmBox, CGRect(x - 10, kKnobY, kKnob + 20, kRowHeight - kKnobY));
        arrangement.placeWithCaption(layer.pwm, CGRect(10, 0, kKnob, kKnob));
        arrangement.place(layer.osc, CGRect(x + kKnob + 18, kKnobY + 2, 150, 40));
        arrangement.place(layer.wave, CGRect(4, 4, 142, 32));
        // The envelope is measured from the row's right end. A row of 692 gives 692 - 232 - 4 =
        // 456, and the caption starts there too. A row of 580 gives 344, so the caption moves to
        // 418, just past the mode caption's end at 414, and its width shrinks from 228 to 154 to
        // keep the same right edge.
        const CGFloat envelope = rowWidth - 4 * kPitch - 4;
        // On a narrow phone the caption starts after the mode switch's.
        const CGFloat caption = std::max<CGFloat>(envelope, 418);
        arrangement.place(views.envelopeCaption.lock(), CGRect(caption, 9, envelope + 4 * kPitch - 4 - caption, 14));
        for (std::size_t j = 0; j < layer.envelope.size(); ++j)
            arrangement.placeWithCaption(layer.envelope[j], CGRect(envelope + 10 + static_cast<CGFloat>(j) * kPitch,
                                                                   kKnobY, kKnob, kKnob));
    });
    // The caption the phone's text size is fitted to holds its text at that size.
    pv::fitReferenceLabel(arrangement, panel.labelRelease.lock(), kCompactTextSize);
    // The mix box has no outlet either and is reached through its knob. The knob is used without a
    // null check, so this function needs a panel whose views are built and still alive.
    const auto mix = panel.layerMixerKnob.lock()->superview();
    arrangement.place(mix, CGRect(kMargin + rowWidth + 8, 4, kMixWidth, 2 * kRowHeight + 4));
    arrangement.place(mix->subviews().front(), CGRect(8, 8, kMixWidth - 16, 16));
    arrangement.placeWithCaption(panel.layerMixerKnob.lock(), CGRect((kMixWidth - kKnob) / 2, 40, kKnob, kKnob));
    arrangement.placeWithCaption(panel.adsrLinkToggle.lock(),
                                 CGRect((kMixWidth - pv::kCompactSwitchSize.width) / 2, 112, pv::kCompactSwitchSize.width, 22));
}

// The low arrangement, in a panel of `size`: a row for each layer (its heading, mode switch and
// sound chooser in a column, its voice knobs, oscillator and envelope knobs beside them, the
// envelope's caption above its knobs) and the mix box beside both rows.
void arrangeLow(const MoreController& panel, const std::array<CompactLayerViews, 2>& compact,
                pv::Arrangement& arrangement, CGSize size) {
    constexpr CGFloat kMargin = 16, kMixWidth = 64, kPitch = 46, kChooser = 164, kCaption = 14;
    const CGFloat rowWidth = std::max<CGFloat>(0, size.width - 2 * kMargin - kMixWidth - 8);
    // Two rows share the height less 6 points of gaps. A height of 130 gives rows of 62 and knobs
    // of 62 - 28 - 2 = 32. A height of 80 gives rows of 37, where the remaining 7 points are
    // raised to the minimum knob size of 16. Rounding down keeps the row edges on whole points.
    const CGFloat rowHeight = std::floor((size.height - 6) / 2);
    // The envelope's knobs share the row with its caption above them; the voice knobs match them.
    const CGFloat knob = std::clamp<CGFloat>(rowHeight - 2 * kCaption - 2, 16, 34);
    const CGFloat knobY = kCaption;
    // Places a knob and then sets its caption's frame directly below it, one pitch wide and
    // centred on the knob. With a 32 point knob at x 171, the caption starts at 171 - 7 = 164 and
    // is 46 wide. Coordinates are those of the knob's own superview, which is why the PWM knob
    // gets small ones.
    const auto placeKnob = [&](const std::shared_ptr<UIView>& control, CGFloat x, CGFloat y) {
        arrangement.placeWithCaption(control, CGRect(x, y, knob, knob));
        const auto parent = control ? control->superview() : nullptr;
        if (!parent) return;
        const auto& siblings = parent->subviews();
        // The caption is taken to be the subview right after its control, so nothing may be added
        // between the two. A control that is last in its parent, or has no parent, gets no
        // separate caption frame.
        const auto it = std::find(siblings.begin(), siblings.end(), control);
        if (it != siblings.end() && std::next(it) != siblings.end())
            arrangement.place(*std::next(it), CGRect(x - (kPitch - knob) / 2, y + knob + 1, kPitch, kCaption));
    };
    forEachLayerBox(panel, compact, [&](std::size_t i, const LayerViews& layer, const CompactLayerViews& views,
                                        const std::shared_ptr<UIView>& box) {
        arrangement.place(box, CGRect(kMargin, 2 + static_cast<CGFloat>(i) * (rowHeight + 2), rowWidth, rowHeight));
        // The column: the heading, the mode switch and its caption on one line, the chooser below.
        arrangement.place(box->subviews().front(), CGRect(8, 4, 50, 16));
        arrangement.place(layer.mode, CGRect(60, 3, pv::kCompactSwitchSize.width, 18));
        arrangement.place(views.modeCaption.lock(), CGRect(106, 5, kChooser - 106, 14));
        // The chooser's line hangs from the row's bottom edge: a row of 62 puts it at y 36, ending
        // 4 points above the bottom. The two step buttons and the sound button between them fill
        // the column from x 6 to 160, short of the knobs that begin after 164.
        const CGFloat chooserY = rowHeight - 26;
        arrangement.place(views.left.lock(), CGRect(6, chooserY, 22, 22));
        arrangement.place(layer.sound, CGRect(30, chooserY, kChooser - 58, 22));
        arrangement.place(views.right.lock(), CGRect(kChooser - 26, chooserY, 22, 22));
        CGFloat x = kChooser + (kPitch - knob) / 2;
        for (const auto& control : {layer.volume, layer.semi, layer.detune, layer.pan}) {
            placeKnob(control, x, knobY);
            x += kPitch;
        }
        // The oscillator's pulse width and waveform, shown in its mode only.
        const CGFloat pwm = kChooser + 4 * kPitch;
        arrangement.place(layer.pwmBox, CGRect(pwm, knobY, kPitch, rowHeight - knobY));
        placeKnob(layer.pwm, (kPitch - knob) / 2, 0);
        arrangement.place(layer.osc, CGRect(pwm + kPitch + 2, (rowHeight - 36) / 2, 124, 36));
        arrangement.place(layer.wave, CGRect(2, 2, 120, 32));
        const CGFloat envelope = rowWidth - 4 * kPitch - 4;
        arrangement.place(views.envelopeCaption.lock(), CGRect(envelope, 0, 4 * kPitch, kCaption));
        for (std::size_t j = 0; j < 4; ++j)
            placeKnob(layer.envelope[j], envelope + (kPitch - knob) / 2 + static_cast<CGFloat>(j) * kPitch, knobY);
    });
    pv::fitReferenceLabel(arrangement, panel.labelRelease.lock(), kCompactTextSize);
    // The mix box across both rows: its knob and the link switch below it, each over its caption.
    const auto mix = panel.layerMixerKnob.lock()->superview();
    const CGFloat mixHeight = 2 * rowHeight + 2;
    arrangement.place(mix, CGRect(kMargin + rowWidth + 8, 2, kMixWidth, mixHeight));
    arrangement.place(mix->subviews().front(), CGRect(8, 3, kMixWidth - 16, 16));
    const auto mixKnob = panel.layerMixerKnob.lock();
    placeKnob(mixKnob, (kMixWidth - knob) / 2, 21);
    // The mix knob's caption is placed a second time, now 60 points wide instead of the 46 that
    // placeKnob gave it. This step has to stay after placeKnob, or the narrower frame would be the
    // last one set.
    if (const auto it = std::find(mix->subviews().begin(), mix->subviews().end(), mixKnob);
        it != mix->subviews().end() && std::next(it) != mix->subviews().end())
        arrangement.place(*std::next(it), CGRect(2, 21 + knob + 1, kMixWidth - 4, kCaption));
    const auto link = panel.adsrLinkToggle.lock();
    // Measured up from the bottom of the box. With rows of 62 the box is 126 high and the switch
    // starts at 126 - 14 - 24 = 88. It ends at 108, and its caption takes 109 to 123.
    const CGFloat linkY = mixHeight - kCaption - 24;
    arrangement.placeWithCaption(link, CGRect((kMixWidth - pv::kCompactSwitchSize.width) / 2, linkY,
                                              pv::kCompactSwitchSize.width, 20));
    const auto& siblings = mix->subviews();
    if (const auto it = std::find(siblings.begin(), siblings.end(), link); it != siblings.end() && std::next(it) != siblings.end())
        arrangement.place(*std::next(it), CGRect(2, linkY + 21, kMixWidth - 4, kCaption));
}

} // namespace

// The order is a contract with assignParameters, which pairs this list with its parameter table by
// position. A control added, removed or moved here needs the same change there.
std::vector<std::shared_ptr<ParameterController>> MoreController::boundControls() const {
    return {layer1SoundButton.lock(),  layer1SemiTuneKnob.lock(), layer1DetuneKnob.lock(), layer1PanKnob.lock(),
            layerMixerKnob.lock(),     layer2SoundButton.lock(),  layer2SemiTuneKnob.lock(), layer2DetuneKnob.lock(),
            layer2PanKnob.lock(),      layer1VolumeKnob.lock(),   layer2VolumeKnob.lock(),  adsrLinkToggle.lock(),
            attackKnob.lock(),         decayKnob.lock(),          sustainKnob.lock(),       releaseKnob.lock(),
            attack2Knob.lock(),        decay2Knob.lock(),         sustain2Knob.lock(),      release2Knob.lock(),
            layer1OscToggle.lock(),    layer2OscToggle.lock(),    layer1PWMKnob.lock(),     layer2PWMKnob.lock(),
            layer1OscWavePicker.lock(), layer2OscWavePicker.lock()};
}

// Binds by index: entry 4, for example, joins the layer mix knob to P::layerMix. Without a
// conductor the controls are given a null parameter instead of keeping an earlier one. The outlets
// are not checked, so the views must exist.
void MoreController::assignParameters() {
    static constexpr std::array<P, 26> kParameters{
        P::layer1Sound, P::layer1Semi,   P::layer1Detune,  P::layer1Pan,    P::layerMix,       P::layer2Sound,
        P::layer2Semi,  P::layer2Detune, P::layer2Pan,     P::layer1Volume, P::layer2Volume,   P::adsrLinkEnable,
        P::attack,      P::decay,        P::sustain,       P::release,      P::attack2,        P::decay2,
        P::sustain2,    P::release2,     P::layer1OscMode, P::layer2OscMode, P::layer1PWM,     P::layer2PWM,
        P::layer1Waveform, P::layer2Waveform};
    // The qualified name switches off virtual dispatch, so an override in a derived class cannot
    // change the positions that the table relies on.
    const auto controls = MoreController::boundControls();
    for (std::size_t i = 0; i < kParameters.size(); ++i)
        controls[i]->setParameter(conductor ? conductor->parameter(kParameters[i]) : nullptr);
}

void MoreController::loadView() {
    auto root = pv::panelRootView();
    setView(root);
    // shared_from_this needs the panel to be owned by a shared_ptr already. The handlers below are
    // kept by views that the panel itself owns, so a strong capture would form a cycle and neither
    // would be freed.
    std::weak_ptr<MoreController> weak = std::static_pointer_cast<MoreController>(shared_from_this());
    const auto act = [weak](void (MoreController::*action)()) {
        return [weak, action](UIButton&) {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    // A table of pointers to the outlets lets one loop build both layers. The pointers serve only
    // while this method runs; closures that outlive it copy the member function they need, as
    // `pick` is copied below.
    struct LayerOutlets {
        std::weak_ptr<ParameterTextButton>* sound;
        std::weak_ptr<ImageKnob>*volume, *semi, *detune, *pan, *pwm, *attack, *decay, *sustain, *release;
        std::weak_ptr<ToggleSwitchOrbel>* mode;
        std::weak_ptr<OscWavePicker>* wave;
        std::weak_ptr<UIView>*oscContainer, *pwmContainer;
        void (MoreController::*pick)();
        void (MoreController::*left)();
        void (MoreController::*right)();
    };
    const LayerOutlets layers[2] = {
        {&layer1SoundButton, &layer1VolumeKnob, &layer1SemiTuneKnob, &layer1DetuneKnob, &layer1PanKnob,
         &layer1PWMKnob, &attackKnob, &decayKnob, &sustainKnob, &releaseKnob, &layer1OscToggle,
         &layer1OscWavePicker, &layer1OscContainer, &layer1PWMContainer, &MoreController::soundPickerOneTapped,
         &MoreController::layer1LeftButton, &MoreController::layer1RightButton},
        {&layer2SoundButton, &layer2VolumeKnob, &layer2SemiTuneKnob, &layer2DetuneKnob, &layer2PanKnob,
         &layer2PWMKnob, &attack2Knob, &decay2Knob, &sustain2Knob, &release2Knob, &layer2OscToggle,
         &layer2OscWavePicker, &layer2OscContainer, &layer2PWMContainer, &MoreController::soundPickerTwoTapped,
         &MoreController::layer2LeftButton, &MoreController::layer2RightButton},
    };
    std::array<CompactLayerViews, 2> compact;
    for (int i = 0; i < 2; ++i) {
        const LayerOutlets& o = layers[i];
        // Design coordinates: the boxes start at y 12 and 206, and the second ends at 388, level
        // with the mix box on the right, which is 376 high from 12.
        auto box = pv::addBox(*root, CGRect(16, 12 + i * 194, 870, 182));
        pv::addTitle(*box, CGRect(12, 6, 100, 16), i == 0 ? "LAYER 1" : "LAYER 2");
        CompactLayerViews& c = compact[static_cast<std::size_t>(i)];
        c.box = box;
        c.left = pv::addButton(*box, CGRect(12, 30, 30, 30), "<", act(o.left));
        auto sound = UIView::fromArchive<ParameterTextButton>(NSCoder{{"frame", CGRect(46, 30, 220, 30)}});
        sound->setBackgroundColor(UIColor(0.08, 0.08, 0.09));
        sound->setTitleColor(UIColor(0.4, 0.9, 0.75), UIControlStateNormal);
        sound->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        sound->addTarget(UIControlEventTouchUpInside, [weak, pick = o.pick](UIControl&, const UIEvent*) {
            if (auto self = weak.lock()) ((*self).*pick)();
        });
        // The button has to join the box before this round of the loop ends. The outlet is weak,
        // so once the local pointer goes the superview is what keeps the button alive.
        box->addSubview(sound);
        *o.sound = sound;
        c.right = pv::addButton(*box, CGRect(270, 30, 30, 30), ">", act(o.right));
        *o.mode = pv::addToggle(*box, CGRect(320, 32, 56, 26), "PCM / OSC");
        // The toggle's caption is whatever subview was added last, so this line must directly
        // follow the addToggle call.
        c.modeCaption = box->subviews().back();
        *o.volume = pv::addKnob(*box, CGRect(16, 84, 56, 56), "Volume");
        *o.semi = pv::addKnob(*box, CGRect(90, 84, 56, 56), "Semi");
        *o.detune = pv::addKnob(*box, CGRect(164, 84, 56, 56), "Detune");
        *o.pan = pv::addKnob(*box, CGRect(238, 84, 56, 56), "Pan");
        auto osc = UIView::create(CGRect(396, 24, 150, 60));
        box->addSubview(osc);
        *o.oscContainer = osc;
        auto wave = UIView::fromArchive<OscWavePicker>(NSCoder{{"frame", CGRect(0, 10, 150, 40)}});
        osc->addSubview(wave);
        *o.wave = wave;
        auto pwmBox = UIView::create(CGRect(312, 84, 70, 80));
        box->addSubview(pwmBox);
        *o.pwmContainer = pwmBox;
        *o.pwm = pv::addKnob(*pwmBox, CGRect(7, 0, 56, 56), "PWM");
        c.envelopeCaption = pv::addCaption(*box, CGRect(560, 6, 290, 16), i == 0 ? "ENVELOPE 1" : "ENVELOPE 2");
        *o.attack = pv::addKnob(*box, CGRect(570, 34, 52, 52), "Attack");
        *o.decay = pv::addKnob(*box, CGRect(640, 34, 52, 52), "Decay");
        *o.sustain = pv::addKnob(*box, CGRect(710, 34, 52, 52), "Sustain");
        *o.release = pv::addKnob(*box, CGRect(780, 34, 52, 52), "Release");
        // Only layer 1's Release caption is kept, as the reference label for fitting text. It must
        // be read straight after the Release knob is added, and the unchecked cast relies on that
        // last subview being a UILabel.
        if (i == 0) labelRelease = std::static_pointer_cast<UILabel>(box->subviews().back());
    }
    auto shared = pv::addBox(*root, CGRect(896, 12, 112, 376));
    pv::addTitle(*shared, CGRect(10, 6, 96, 16), "MIX");
    layerMixerKnob = pv::addKnob(*shared, CGRect(26, 40, 60, 60), "Layer Mix");
    adsrLinkToggle = pv::addToggle(*shared, CGRect(28, 160, 56, 26), "ADSR Link");
    mainLeftConstraint = std::make_shared<NSLayoutConstraint>(root, NSLayoutAttribute::leading, NSLayoutRelation::equal, 16);
    mainRightConstraint = std::make_shared<NSLayoutConstraint>(root, NSLayoutAttribute::trailing, NSLayoutRelation::equal, 16);

    // A panel area smaller than the design gets the compact arrangement, laid out anew at each
    // layout pass.
    pv::installCompactArrangement(*root, [weak, compact](pv::Arrangement& arrangement, const UIView& view) {
        auto self = weak.lock();
        if (!self) return;
        if (pv::isLowArea(view.bounds().size)) arrangeLow(*self, compact, arrangement, view.bounds().size);
        else arrangeCompact(*self, compact, arrangement, view.bounds().width());
    });
}

void MoreController::viewDidLoad() {
    ControlPanel::viewDidLoad();
    setUpSoundButtons();
    std::weak_ptr<MoreController> weak = std::static_pointer_cast<MoreController>(shared_from_this());
    // Flipping the link switch dims the second envelope's knobs at once. Presets and the panel's
    // appearance reach the same method by their own paths, because they set the state without a
    // tap.
    adsrLinkToggle.lock()->setSecondaryCallback([weak](bool on) {
        if (auto self = weak.lock()) self->setEnvelope2Dimmed(on);
    });
}

void MoreController::setUpSoundButtons() {
    std::weak_ptr<MoreController> weak = std::static_pointer_cast<MoreController>(shared_from_this());
    for (const auto& outlet : {layer1SoundButton, layer2SoundButton}) {
        // The callback is stored in the button itself, so it holds the button weakly; a strong
        // pointer would make the button own itself. The sound list is fetched at each update,
        // which keeps the title in line with the database as it then stands.
        std::weak_ptr<ParameterTextButton> button = outlet;
        outlet.lock()->setButtonUpdateCallback([weak, button](double value) {
            auto self = weak.lock();
            auto b = button.lock();
            if (!self || !b) return;
            b->setTitle(soundName(databaseSounds(self->conductor.get()), value), UIControlStateNormal);
        });
    }
}

// An open browser is closed first, so the panel comes back showing its own controls.
void MoreController::viewWillAppear(bool animated) {
    ControlPanel::viewWillAppear(animated);
    closeSoundBrowser();
    if (pv::isPhone())
        for (const auto& button : {layer1SoundButton.lock(), layer2SoundButton.lock()})
            button->titleLabel()->setFont(pv::calculatorFont(9));
    if (conductor) {
        setLayer1OscillatorsHidden(!conductor->instrument->core->layer1OscMode);
        setLayer2OscillatorsHidden(!conductor->instrument->core->layer2OscMode);
    }
    // The list is refetched and sorted again at each appearance. Layer 1's step buttons walk this
    // copy and not the database, so its order decides what comes next.
    sortedSFZs = databaseSounds(conductor.get());
    sound_lists::sortByLoweredName(sortedSFZs);
}

void MoreController::viewDidAppear(bool animated) {
    assignParameters();
    ControlPanel::viewDidAppear(animated);
    if (conductor) setEnvelope2Dimmed(conductor->instrument->isADSRLinkEnabled > 0);
    // The order matters here: the pending layout must run before the caption is measured,
    // otherwise the fitted size would come from an old width. A fitted size of 8 makes both size
    // arguments 9.
    if (pv::isPhone() && view()->frame().width() <= UIConstants::tallPhoneWidth) {
        // The reference caption fits its text at the width the panel's arrangement gives it.
        view()->layoutIfNeeded();
        const CGFloat size = labelRelease.lock()->fontSizeToFitWidth() + 1;
        pv::setLabelFontSizes(view(), size, size);
    }
    if (!didShowTips) showTips();
}

void MoreController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    // Only the plug-in repeats the redraw and the fixed font sizes after a layout pass; elsewhere
    // the method ends here.
    if (!conductor || conductor->deliverable != Deliverable::plugIn) return;
    for (const auto& button : {layer1SoundButton.lock(), layer2SoundButton.lock()}) button->setNeedsDisplay();
    if (pv::isPhone()) pv::setLabelFontSizes(view(), 9, 10);
}

// A parameter change passes three filters before it touches the views: it must belong to this
// panel's instrument, hold both keys, and hold them with the expected types. Other changes end
// here quietly, after the base class has handled them.
void MoreController::receivedNotif(const Notification& notification) {
    ControlPanel::receivedNotif(notification);
    const auto info = userInfoIfOwnInstrument(notification);
    if (!info) return;
    const auto normalized = info->find("normalized");
    const auto param = info->find("param");
    if (normalized == info->end() || param == info->end()) return;
    // The pointer form of any_cast gives null on a type mismatch instead of throwing. The match is
    // exact, so a value stored as double would be ignored.
    const auto* value = std::any_cast<float>(&normalized->second);
    const auto* parameter = std::any_cast<BaseParameter>(&param->second);
    if (!value || !parameter) return;
    // Sampler mode from 1 on, as the engine switches; values between come from host automation.
    if (*parameter == P::layer1OscMode) setLayer1OscillatorsHidden(*value >= 1);
    if (*parameter == P::layer2OscMode) setLayer2OscillatorsHidden(*value >= 1);
}

void MoreController::presetLoadedNotification(const Notification& notification) {
    ControlPanel::presetLoadedNotification(notification);
    const auto* object = notification.objectAs<std::string>();
    // The notification carries an instrument's uid, and a preset loaded in another instrument must
    // not change this panel.
    if (!conductor || !object || *object != conductor->instrument->uid) return;
    // The link dims at any value above 0, as the engine links.
    setEnvelope2Dimmed(conductor->instrument->isADSRLinkEnabled > 0);
    // The browser is refreshed only while it is embedded and its view exists. Otherwise nothing is
    // lost, since openSoundBrowser fills in the list and the current sound the next time.
    if (auto browser = pcmControllerCache.lock(); browser && browser->isViewLoaded() && browser->parent()) {
        const auto& core = *conductor->instrument->core;
        browser->selectedSFZ = selectedLayer == 1 ? core.layer1SFZ : core.layer2SFZ;
        browser->reloadSounds();
    }
}

// The closure carries only the flag and receives the panel as an argument, so it never captures
// `this`. Both containers are used unchecked, so loadView must have run.
void MoreController::setLayer1OscillatorsHidden(bool hidden) {
    onMainAs<MoreController>([hidden](MoreController& panel) {
        panel.layer1OscContainer.lock()->setHidden(hidden);
        panel.layer1PWMContainer.lock()->setHidden(hidden);
    });
}

void MoreController::setLayer2OscillatorsHidden(bool hidden) {
    onMainAs<MoreController>([hidden](MoreController& panel) {
        panel.layer2OscContainer.lock()->setHidden(hidden);
        panel.layer2PWMContainer.lock()->setHidden(hidden);
    });
}

void MoreController::setEnvelope2Dimmed(bool dimmed) {
    // A preset can load before the panel has been shown, when the knob outlets are still empty.
    // Leaving early loses nothing, as viewDidAppear sets the dimming from the instrument.
    if (!isViewLoaded()) return;
    onMainAs<MoreController>([dimmed](MoreController& panel) {
        for (const auto& knob : {panel.attack2Knob.lock(), panel.decay2Knob.lock(), panel.sustain2Knob.lock(),
                                 panel.release2Knob.lock()}) {
            knob->imageView()->setAlpha(dimmed ? 0.75 : 1.0);
            // Fading the image is only the visible half. Touches must be turned off as well, or a
            // dimmed knob could still be dragged.
            knob->setUserInteractionEnabled(!dimmed);
        }
    });
}

// Returns the existing browser as long as something else keeps it alive, since the cache is weak,
// and makes a new one after that. The storyboard is tried first; plain creation covers both an
// unregistered storyboard and one that yields no controller.
std::shared_ptr<PCMController> MoreController::pcmController() {
    if (auto cached = pcmControllerCache.lock()) return cached;
    std::shared_ptr<PCMController> browser;
    if (auto board = UIStoryboard::isRegistered("PCMPanel") ? UIStoryboard::named("PCMPanel") : nullptr)
        browser = board->instantiateViewController<PCMController>("PCMController");
    if (!browser) browser = UIViewController::create<PCMController>();
    pcmControllerCache = browser;
    return browser;
}

// The delegate, layer, list and selection are filled in before the browser is embedded, so its
// view has them when it comes up. If the layer has no current sound, a reused browser keeps its
// earlier selection.
void MoreController::openSoundBrowser() {
    auto browser = pcmController();
    browser->delegate = std::static_pointer_cast<MoreController>(shared_from_this());
    browser->layer = selectedLayer;
    browser->allSFZs = databaseSounds(conductor.get());
    if (conductor) {
        const auto& core = *conductor->instrument->core;
        if (const auto& current = selectedLayer == 1 ? core.layer1SFZ : core.layer2SFZ) browser->selectedSFZ = current;
    }
    pv::embedChild(*this, browser);
}

void MoreController::closeSoundBrowser() {
    // The local strong pointer keeps the browser alive through removeChild, which may drop its
    // last other owner, so the delegate can still be cleared afterwards. With no browser alive the
    // call does nothing.
    auto browser = pcmControllerCache.lock();
    if (!browser) return;
    pv::removeChild(*browser);
    // The browser holds the panel as its delegate only while it is open.
    browser->delegate.reset();
}

void MoreController::soundPickerOneTapped() {
    // Must be set before the browser opens, because openSoundBrowser reads it to pick the layer
    // and its current sound. It stays set afterwards, so a preset loaded meanwhile refreshes the
    // right selection.
    selectedLayer = 1;
    openSoundBrowser();
}

void MoreController::soundPickerTwoTapped() {
    selectedLayer = 2;
    openSoundBrowser();
}

// Moves a layer one sound on or back and wraps at both ends. Nothing happens without a conductor,
// a current sound or a list; the empty list must be caught before the remainder below, which would
// divide by zero.
void MoreController::stepSound(int layer, int direction) {
    if (!conductor) return;
    const auto& core = *conductor->instrument->core;
    const auto& current = layer == 1 ? core.layer1SFZ : core.layer2SFZ;
    if (!current) return;
    const std::vector<SFZDefinition> list = layer == 1 ? sortedSFZs : databaseSounds(conductor.get());
    if (list.empty()) return;
    const auto it = std::ranges::find_if(list, [&](const SFZDefinition& s) { return s.id == current->id; });
    const auto count = static_cast<std::ptrdiff_t>(list.size());
    // A current sound that is not in the list counts as position 0, so a step right goes to the
    // second sound and a step left to the last.
    const std::ptrdiff_t position = it == list.end() ? 0 : it - list.begin();
    // In C++ the remainder of a negative number is negative, hence the added count. With 5 sounds,
    // stepping left from 0 gives -1, then 4, the last one; stepping right from 4 gives 5, then 0.
    const std::ptrdiff_t next = ((position + direction) % count + count) % count;
    const SFZDefinition chosen = list[static_cast<std::size_t>(next)];
    if (layer == 1) conductor->loadLayer1Sound(chosen);
    else conductor->loadLayer2Sound(chosen);
}

void MoreController::layer1RightButton() { stepSound(1, 1); }
void MoreController::layer1LeftButton() { stepSound(1, -1); }
void MoreController::layer2RightButton() { stepSound(2, 1); }
void MoreController::layer2LeftButton() { stepSound(2, -1); }

void MoreController::showTips() {
    auto preferences = pv::tipPreferences();
    auto tip = EasyTipView::show(true, layer2OscToggle.lock(), view(), "Toggle between Synth Oscillators and PCM",
                                 preferences);
    // The tip goes away by itself after 4 seconds. The closure owns the tip and not the panel, so
    // the dismissal still runs if the panel has closed by then.
    DispatchQueue::main()->asyncAfter(4, [tip] {
        // The tip stays alive until its dismissal runs.
        tip->dismiss();
    });
    didShowTips = true;
}
