/*
 * Runs a small form that gathers a name and passes it on. Loading the view fills the field from
 * presetName and wires the buttons, so presetName has to be set before that. Cancel only
 * dismisses, while Save reports to the delegate first and then dismisses. Bank and category pass
 * through as the owner set them, since nothing here edits them.
 */
#include "app/PopUpControllers/PresetEditPopOver.hpp"

#include "platform/uikit/UIDevice.hpp"

void PresetEditPopOver::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (auto panel = popupView.lock()) {
        panel->layer().setBorderColor(UIColor::black());
        panel->layer().setBorderWidth(4);
        panel->layer().setCornerRadius(20);
    }
    if (auto field = nameTextField.lock()) {
        field->setText(presetName.value_or(""));
        field->setDelegate(std::static_pointer_cast<PresetEditPopOver>(shared_from_this()));
        field->setReturnKeyType(UIReturnKeyType::done);
        if (UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::phone) {
            field->setAutocapitalizationType(UITextAutocapitalizationType::none);
            field->setAutocorrectionType(UITextAutocorrectionType::no);
            field->setSpellCheckingType(UITextSpellCheckingType::no);
        }
    }
    configureButtons();
}

void PresetEditPopOver::configureButtons() {
    // Both callbacks hold the pop-over weakly, because it owns the view tree that its buttons sit
    // in.
    std::weak_ptr<PresetEditPopOver> weak = std::static_pointer_cast<PresetEditPopOver>(shared_from_this());
    if (auto cancel = cancelButton.lock())
        cancel->setCallback([weak](double) {
            if (auto s = weak.lock()) s->dismiss(true);
        });
    if (auto save = saveButton.lock())
        save->setCallback([weak](double) {
            if (auto s = weak.lock()) s->save();
        });
}

void PresetEditPopOver::save() {
    if (auto d = delegate.lock()) {
        auto field = nameTextField.lock();
        // A missing or empty field becomes "Unnamed", so the delegate does not get an empty name.
        const std::string name = field && !field->text().empty() ? field->text() : "Unnamed";
        // The last argument is fixed to false: a rename does not ask for a new copy.
        d->didFinishEditing(name, isEditingPreset, bankSelectedName, selectedPresetCategory, false);
    }
    dismiss(true);
}

void PresetEditPopOver::touchesBegan(const UITouchSet& touches, const UIEvent* event) {
    UIViewController::touchesBegan(touches, event);
    view()->endEditing(true);
}

bool PresetEditPopOver::textFieldShouldReturn(UITextField& textField) {
    textField.resignFirstResponder();
    return true;
}
