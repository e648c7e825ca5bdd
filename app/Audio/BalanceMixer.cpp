#include "app/Audio/BalanceMixer.hpp"

#include "framework/core/VLNodeFullRendering.hpp"

#include <utility>

void BalanceMixer::setBalance(double balance) {
    // Opening: the effect runs again before the wet side is heard. Closing: the wet side falls
    // silent before its effect stops.
    if (balance > 0) updateWetEffect(false);
    VLDryWetMixer::setBalance(balance);
    updateWetEffect(this->balance() == 0);
}

void BalanceMixer::setWetEffect(std::shared_ptr<VLToggleable> effect, std::function<void()> reopen) {
    if (wetEffect_ && wetBypassed_) wetEffect_->start();
    wetBypassed_ = false;
    wetEffect_ = std::move(effect);
    reopen_ = std::move(reopen);
    updateWetEffect(this->balance() == 0);
}

void BalanceMixer::updateWetEffect(bool allDry) {
    if (!wetEffect_) return;
    const bool unheard = allDry && !VLNodeFullRendering::isOn();
    if (unheard && !wetBypassed_ && wetEffect_->isStarted()) {
        wetEffect_->stop();
        wetBypassed_ = true;
    } else if (!unheard && wetBypassed_) {
        if (reopen_) reopen_();
        wetEffect_->start();
        wetBypassed_ = false;
    }
}
