/*
 * Turns the bar's drawing into its own touch map: each draw stores the outlines of the stop, play,
 * up and down areas, and a touch is tested against those stored outlines. Before the first draw
 * there is nothing for a touch to hit. The list index links the two halves, since an arrow press
 * changes it and loads that file, and the redraw then shows the new name.
 */
#include "framework/UserInterface/VLResourcesAudioFileLoaderView.hpp"

#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"
#include "framework/UserInterface/VLStylist.hpp"

// The names given here replace the three default ones and the index starts at 0. The first name is
// shown without being loaded: a file reaches the player when an arrow is pressed.
std::shared_ptr<VLResourcesAudioFileLoaderView> VLResourcesAudioFileLoaderView::create(
    std::shared_ptr<VLPlayer> player, std::vector<std::string> filenames, const CGRect& frame) {
    auto view = UIView::create<VLResourcesAudioFileLoaderView>(frame);
    view->player_ = std::move(player);
    view->titles_ = std::move(filenames);
    return view;
}

void VLResourcesAudioFileLoaderView::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    // An empty list has no name to step to.
    if (touches.empty() || !player_ || titles_.empty()) return;
    // Sampled before anything below can stop the player, because the reload stops it and the last
    // step needs the earlier state.
    const bool wasPlaying = player_->isPlaying();
    const CGPoint p = touches.front()->location(this);
    if (stopOuterPath_.contains(p)) player_->stop();
    if (playOuterPath_.contains(p)) player_->play();
    bool fileChanged = false;
    if (upOuterPath_.contains(p)) {
        --currentIndex_;
        fileChanged = true;
    }
    if (downOuterPath_.contains(p)) {
        ++currentIndex_;
        fileChanged = true;
    }
    const int count = static_cast<int>(titles_.size());
    // Wraps at both ends: with three names, up from 0 gives -1 and becomes 2, down from 2 gives 3
    // and becomes 0.
    if (currentIndex_ < 0) currentIndex_ = count - 1;
    if (currentIndex_ >= count) currentIndex_ = 0;
    // A press on stop or play ends here, so it neither reloads the file nor redraws.
    if (!fileChanged) return;

    player_->stop();
    const auto file =
        VLAudioFile::readFileName(titles_[static_cast<std::size_t>(currentIndex_)], VLAudioFile::BaseDirectory::resources);
    if (file) (void)player_->load(*file);
    if (wasPlaying) player_->play();
    setNeedsDisplay();
}

void VLResourcesAudioFileLoaderView::draw(const CGRect&) {
    // The index can lie past the end because setTitles swaps the list without resetting it.
    const bool inList = currentIndex_ >= 0 && currentIndex_ < static_cast<int>(titles_.size());
    drawLoader(UIColor(1, 22 / 255.0, 22 / 255.0, 1), inList ? titles_[static_cast<std::size_t>(currentIndex_)] : "");
}

void VLResourcesAudioFileLoaderView::drawLoader(const UIColor& stopColor, const std::string& title) {
    const auto bar = beginBarDrawing();
    if (!bar) return;
    CGContext* context = &bar->context;
    const CGFloat w = bar->w, h = bar->h, b = bar->b;
    const auto& colors = bar->colors;
    stopOuterPath_ = UIBezierPath::rect(CGRect(b, b, 0.13 * w, h - 2 * b));
    context->setFillColor(stopColor);
    stopOuterPath_.fill();
    context->setFillColor(colors.text);
    UIBezierPath::roundedRect(CGRect((0.13 * w - h / 2) / 2 + 3, h / 4, h / 2, h / 2), 3).fill();

    playOuterPath_ = UIBezierPath::rect(CGRect(0.13 * w + b, b, 0.13 * w, h - 2 * b));
    context->setFillColor(VLStylist::colorForTrueValue());
    playOuterPath_.fill();
    // The play symbol: the rounded triangle turned to point right.
    const CGRect playBox(0.13 * w + 2 * b + (0.13 * w - h / 2) / 2, h / 4, h / 2, h / 2);
    // Built at the origin with the box's sides exchanged, because the transform swaps the axes:
    // (x, y) lands at (origin.x + y, origin.y + x). What was the bottom edge becomes the right
    // edge.
    UIBezierPath play = vlkit::roundedTriangle(CGRect(0, 0, playBox.size.height, playBox.size.width), true);
    play.apply(CGAffineTransform{0, 1, 1, 0, playBox.origin.x, playBox.origin.y});
    context->setFillColor(colors.text);
    context->setStrokeColor(colors.text);
    play.fill();
    play.stroke();

    vlkit::drawBarSeparator(*context, 0.13 * w + b, h, b, colors.border);
    vlkit::drawBarSeparator(*context, 0.26 * w + b, h, b, colors.border);
    const vlkit::LoaderArrows arrows = vlkit::drawLoaderArrows(*context, w, h, b, colors.text);
    // Kept for touchesBegan, so the arrows' hit areas are the shapes just drawn.
    upOuterPath_ = arrows.up;
    downOuterPath_ = arrows.down;
    vlkit::drawBarText(*context, title, CGRect(130, 0, 300, 60), colors.text, NSTextAlignment::left);
    vlkit::drawBarOutline(*context, bounds(), b, colors.border);
}
