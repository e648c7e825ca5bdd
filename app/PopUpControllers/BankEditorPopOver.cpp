/*
 * Shows the name of a copied bank for editing and, on save, hands the new name to the delegate and
 * closes.
 */
#include "app/PopUpControllers/BankEditorPopOver.hpp"

void BankEditorPopOver::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (auto panel = popupView.lock()) {
        panel->layer().setBorderColor(UIColor::black());
        panel->layer().setBorderWidth(4);
        panel->layer().setCornerRadius(20);
    }
    if (auto field = nameTextField.lock()) field->setText(bank ? bank->name : "no bank set for popover");
    configureButtons();
}

void BankEditorPopOver::configureButtons() {
    // `shared_from_this` needs a controller already held by a `shared_ptr`. The callbacks keep
    // only the weak pointer.
    std::weak_ptr<BankEditorPopOver> weak = std::static_pointer_cast<BankEditorPopOver>(shared_from_this());
    if (auto cancel = cancelButton.lock())
        cancel->setCallback([weak](double) {
            if (auto s = weak.lock()) s->dismiss(true);
        });
    if (auto save = saveButton.lock())
        save->setCallback([weak](double) {
            if (auto s = weak.lock()) s->save();
        });
}

void BankEditorPopOver::save() {
    // Without a bank, saving does nothing and the pop-up stays open; without a delegate it closes
    // with nothing renamed.
    if (!bank) return;
    if (auto d = delegate.lock()) {
        auto field = nameTextField.lock();
        d->renameBank(*bank, field && !field->text().empty() ? field->text() : "Unnamed");
    }
    dismiss(true);
}
