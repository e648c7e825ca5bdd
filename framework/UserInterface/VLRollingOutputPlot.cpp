/*
 * Sets up a plot of the engine's output in one fixed look. Code, the container factory and an
 * archive each take their own way in, but all end in the same styling step, where only the
 * background differs.
 */
#include "framework/UserInterface/VLRollingOutputPlot.hpp"

#include "framework/Common/Internals/VLManager.hpp"

std::shared_ptr<VLRollingOutputPlot> VLRollingOutputPlot::create(const CGRect& frame, std::int64_t bufferSize) {
    platform::uikitRequireMainThread("VLRollingOutputPlot::create");
    auto plot = platform::makeUIObject<VLRollingOutputPlot>();
    plot->initWithNode(VLManager::output(), frame, 1024);
    if (auto size = checkedBufferSize(bufferSize)) plot->setBufferSize(*size);
    plot->applyRollingStyle(UIColor::white(1));
    return plot;
}

std::shared_ptr<UIView> VLRollingOutputPlot::createView(int width, int height) {
    const CGRect frame(0, 0, width, height);
    auto plot = create(frame, 1024);
    // Styling a second time is harmless: it consists of plain setters, and this call replaces the
    // white background from create with black.
    plot->applyRollingStyle(UIColor::black());
    auto container = UIView::create(frame);
    container->addSubview(plot);
    return container;
}

bool VLRollingOutputPlot::initWithCoder(const NSCoder& coder) {
    if (!VLNodeOutputPlot::initWithCoder(coder)) return false;
    // Runs after the base has decoded, so these settings replace archived ones.
    applyRollingStyle(UIColor::black());
    return true;
}

void VLRollingOutputPlot::applyRollingStyle(const UIColor& background) {
    setPlotType(AudioPlotType::rolling);
    setBackgroundColor(background);
    setColor(UIColor::green());
    setShouldFill(true);
    setShouldMirror(true);
    setShouldCenterYAxis(true);
}
