#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class CustomTextField;
class FormState;
class LoadingButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ToggleSwitch;

// What the category and grid forms share: the green title bar with its back
// control, the banner, the name and description fields, the status block with
// its switch, the save and "Cancelar" buttons, and the save's busy state and
// messages. Each form adds its own texts, an optional block between the
// description and the status, and the call that saves.
class RecordForm : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString objectPrefix;  // "category" / "grid": prefixes the object names
        QString title;         // title bar
        QString bannerIcon;
        QString bannerHeading;
        QString bannerText;
        QString nameLabel;
        QString nameHint;
        QString nameIcon;
        QString nameRequired;  // message for an empty name
        QString descriptionHint;
        QString statusHeading;
        QString statusOn;
        QString statusOff;
        QString saveText;
    };

    ~RecordForm() override;

    bool isBusy() const { return m_busy; }
    bool isActive() const { return _isActive; }

    CustomTextField* nameField() const { return _nameController; }
    CustomTextField* descriptionField() const { return _descriptionController; }
    ToggleSwitch* activeSwitch() const { return m_switch; }
    LoadingButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    RecordForm(const Texts& texts, bool initiallyActive, std::function<void()> onSuccess,
               QWidget* parent);

    // Once the form is filled: from then on what is typed, switched or added
    // is asked about before the form is left (back, "Cancelar", Escape, a
    // click beside its panel, closing the window).
    void watchForLeaving();
    // Places `block` between the description field and the status block.
    void insertBlock(QWidget* block);
    // Runs every field's check; true when all pass.
    bool validateFields();

    struct SaveSteps {
        std::function<QCoro::Task<bool>()> call;        // the model's create or update
        std::function<std::optional<QString>()> error;  // the model's error text
        QString succeeded;                              // green message
        QString failed;                                 // red message without an error text
    };
    // From the busy flag on: saves, tells the outcome and hands over to
    // onSuccess (or closes its own page with true).
    QCoro::Task<> runSave(SaveSteps steps);

    void showEvent(QShowEvent* event) override;

    // The form's own save, run by the save button and Enter.
    virtual QCoro::Task<> save() = 0;

    CustomTextField* _nameController = nullptr;
    CustomTextField* _descriptionController = nullptr;
    bool _isActive = true;

private:
    QWidget* buildTitleBar(const Texts& texts);
    QWidget* buildBanner(const Texts& texts);
    QWidget* buildStatusBlock(const Texts& texts);
    void drawStatus();
    void setBusy(bool busy);
    bool stillShown() const;

    std::function<void()> m_onSuccess;
    QString m_statusOn;
    QString m_statusOff;
    QVBoxLayout* m_column = nullptr;
    int m_blockIndex = 0;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    ToggleSwitch* m_switch = nullptr;
    LoadingButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    FormState* m_form = nullptr;
    bool m_busy = false;
    bool m_focusedOnce = false;
};
