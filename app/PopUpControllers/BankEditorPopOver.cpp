#include "app/PopUpControllers/BankEditorPopOver.hpp"

#include "app/PopUpControllers/PopOverButtons.hpp"

void BankEditorPopOver::viewDidLoad() {
    UIViewController::viewDidLoad();
    borderPopOverPanel(popupView, 20);
    if (auto field = nameTextField.lock()) field->setText(bank ? bank->name : "no bank set for popover");
    configureButtons();
}

void BankEditorPopOver::configureButtons() {
    connectCancelAndSave(*this, cancelButton, saveButton, &BankEditorPopOver::save);
}

void BankEditorPopOver::save() {
    if (!bank) return;
    if (auto d = delegate.lock()) {
        auto field = nameTextField.lock();
        d->renameBank(*bank, field && !field->text().empty() ? field->text() : "Unnamed");
    }
    dismiss(true);
}
