#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class Conductor;
class PresetsManager;
class UITableView;
class PresetCollectionCell;

// What a preset row's buttons use of the presets screen.
class PresetCellDelegate {
public:
    using ShareCompletion = std::function<void(const std::filesystem::path&)>;

    virtual ~PresetCellDelegate() = default;
    virtual std::shared_ptr<Conductor> cellConductor() const = 0;
    virtual std::shared_ptr<PresetsManager> cellPresetsList() const = 0;
    virtual std::shared_ptr<UITableView> cellPresetsTableView() const = 0;
    virtual void selectCurrentPresetRow() = 0;
    virtual void presentShareSheet(const std::filesystem::path& url, ShareCompletion completion) = 0;
    // Performs the screen's segue with the cell as sender.
    virtual void performCellSegue(const std::string& identifier) = 0;
    virtual void duplicatePresetToUserBank() = 0;
};

// What a bank row's buttons ask of the presets screen.
class PresetCollectionCellDelegate {
public:
    virtual ~PresetCollectionCellDelegate() = default;
    virtual void editBankPressed(PresetCollectionCell& cell) = 0;
    virtual void shareBankPressed() = 0;
};
