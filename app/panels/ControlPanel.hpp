#pragma once

#include "app/Audio/BaseParameter.hpp"
#include "app/controls/ParameterController.hpp"

#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <any>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Conductor;

// The base of the synth panels: it binds each listed control to its instrument parameter
// both ways. A control's callback writes the parameter's platform value; the per-parameter
// notifications, "PresetLoaded" and "LFOValueChanged" of the panel's own instrument come
// back onto the controls on the main queue while the panel is shown. Subclasses list their
// controls in `boundControls` and give each its parameter before `viewDidAppear`.
//
// Notifications may be posted on any thread (the engine's deferred queue for host parameter
// events, the MIDI thread for learned controllers): the panel's observers only copy the
// notification there and hand the copy to the handlers on the main queue, where the object
// is compared and the controls are read. A copy that arrives after the panel was hidden is
// dropped. Everything here runs on the main thread.
class ControlPanel : public UIViewController {
public:
    using UserInfo = std::map<std::string, std::any>;

    ~ControlPanel() override;

    // True from the first appearance on.
    bool isLoaded = false;
    // The engine owner whose parameters the panel edits.
    std::shared_ptr<Conductor> conductor;

    // The bound controls, built afresh from the outlets on each call; the base has none.
    virtual std::vector<std::shared_ptr<ParameterController>> boundControls() const { return {}; }

    // The per-parameter notification: shows "normalized" on the controls bound to "param".
    virtual void receivedNotif(const Notification& notification);
    // "LFOValueChanged".
    virtual void lfoValueNotification(const Notification& notification);
    // Shows an LFO 2 modulation value on the controls of one of LFO 2's destinations.
    virtual void showLFOValue(BaseParameter parameter, float value);
    // "PresetLoaded": the LFO indicators.
    virtual void presetLoadedNotification(const Notification& notification);
    // Shows every bound parameter's current value, on the main queue.
    virtual void refreshControlValues();
    // Clears and reshows the LFO indicators of the bound controls, on the main queue.
    virtual void refreshLFOIndicators();
    // The notification's user info when its object is this panel's instrument's uid.
    virtual std::optional<UserInfo> userInfoIfOwnInstrument(const Notification& notification) const;

    // Shows a normalized value on a control as its class shows it.
    static void showValue(ParameterController& control, float value);

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

protected:
    // Adds the panel as observer of `name` on the private centre: the observer copies each
    // notification and runs `handler` with the copy on the main queue while the panel is
    // observing; it holds the panel weakly.
    void observe(const std::string& name, void (ControlPanel::*handler)(const Notification&));
    template <class T>
    void observe(const std::string& name, void (T::*handler)(const Notification&)) {
        observe(name, static_cast<void (ControlPanel::*)(const Notification&)>(handler));
    }
    // Removes every observer of the panel from the private centre.
    void stopObserving();
    // Runs `work` with the panel on the main queue, `delaySeconds` later; nothing once the panel is gone.
    void onMain(std::function<void(ControlPanel&)> work, double delaySeconds = 0);
    template <class T>
    void onMainAs(std::function<void(T&)> work, double delaySeconds = 0) {
        onMain([work = std::move(work)](ControlPanel& p) { work(static_cast<T&>(p)); }, delaySeconds);
    }
    // The uid of the panel's instrument; empty without a conductor.
    std::string instrumentUID() const;

private:
    // Raised each time the panel stops observing: copies made before it are dropped.
    const std::shared_ptr<std::atomic<unsigned>> generation_ = std::make_shared<std::atomic<unsigned>>(0);
    void showParameterValue(BaseParameter parameter, float value);
    void showLFOIndicator(ParameterController& control, int lfo);
};
