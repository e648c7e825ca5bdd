/*
 * Builds node output plots on the main thread, either bare for a given node or, through
 * `createView`, already styled and wrapped in a container for the manager's output.
 */
#include "framework/UserInterface/VLOutputWaveformPlot.hpp"

#include "framework/Common/Internals/VLManager.hpp"

std::shared_ptr<VLOutputWaveformPlot> VLOutputWaveformPlot::create(std::shared_ptr<VLNode> node, const CGRect& frame,
                                                                   std::int64_t bufferSize) {
    platform::uikitRequireMainThread("VLOutputWaveformPlot::create");
    auto plot = platform::makeUIObject<VLOutputWaveformPlot>();
    plot->initWithNode(std::move(node), frame, bufferSize);
    return plot;
}

std::shared_ptr<UIView> VLOutputWaveformPlot::createView(int width, int height) {
    const CGRect frame(0, 0, width, height);
    auto plot = create(VLManager::output(), frame, 1024);
    plot->setPlotType(AudioPlotType::buffer);
    plot->setBackgroundColor(UIColor::clear());
    plot->setShouldCenterYAxis(true);
    // Container and plot share a frame with origin 0, 0, so the plot fills the container exactly.
    auto container = UIView::create(frame);
    container->addSubview(plot);
    return container;
}
