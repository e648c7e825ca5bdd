#pragma once

#include "framework/Common/Nodes/Playback/Players/Player/VLPlayer.hpp"
#include "framework/UserInterface/VLLoaderBarView.hpp"
#include "platform/uikit/UIBezierPath.hpp"
#include "platform/uikit/UIView.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A transport strip for a file player: stop and play buttons, the name of the current
// file, and up and down arrows that step through a list of file names, loading the
// named file from the program's resources and keeping the player playing if it was.
// Colours left unset follow the stylist's theme. Main thread.
class VLResourcesAudioFileLoaderView : public VLLoaderBarView {
public:
    // `init(player:filenames:frame:)`: the frame initialiser (the names "File One", "File
    // Two", "File Three"), then the player and names.
    static std::shared_ptr<VLResourcesAudioFileLoaderView> create(std::shared_ptr<VLPlayer> player,
                                                                  std::vector<std::string> filenames,
                                                                  const CGRect& frame);

    const std::shared_ptr<VLPlayer>& player() const noexcept { return player_; }
    void setPlayer(std::shared_ptr<VLPlayer> player) { player_ = std::move(player); }
    const std::vector<std::string>& titles() const noexcept { return titles_; }
    void setTitles(std::vector<std::string> titles) { titles_ = std::move(titles); }
    int currentIndex() const noexcept { return currentIndex_; }

    // The strip for the bounds with `title` as the name.
    void drawLoader(const UIColor& stopColor, const std::string& title);
    // The current name; none when the list is empty or shorter than the index.
    void draw(const CGRect& rect) override;
    // Stop and play drive the player; an arrow steps to the neighbouring name, wrapping,
    // loads it and redraws.
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;

private:
    std::shared_ptr<VLPlayer> player_;
    UIBezierPath stopOuterPath_;
    UIBezierPath playOuterPath_;
    UIBezierPath upOuterPath_;
    UIBezierPath downOuterPath_;
    int currentIndex_ = 0;
    std::vector<std::string> titles_{"File One", "File Two", "File Three"};
};
