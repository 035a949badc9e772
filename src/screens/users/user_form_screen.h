#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <optional>

#include "utils/ordered_json.h"

class LoadingButton;
class QPushButton;
class QStackedWidget;
class UserFormFields;

// The user form as a page of its own. The navigation that pushed it ends
// with true after a successful save, and with no value when left otherwise.
class UserFormScreen : public QWidget {
    Q_OBJECT
public:
    explicit UserFormScreen(std::optional<OrderedJson> user = std::nullopt,
                            QWidget* parent = nullptr);
    ~UserFormScreen() override;

    bool isEditing() const;
    bool isSaving() const { return m_saving; }
    UserFormFields* fields() const { return m_fields; }

    QCoro::Task<> _saveUser();

private:
    QWidget* buildAppBar();
    QWidget* buildForm();
    QWidget* buildCard(const QString& title, const QList<QWidget*>& children);
    void setSaving(bool saving);

    UserFormFields* m_fields = nullptr;
    QStackedWidget* m_body = nullptr;
    QPushButton* m_saveAction = nullptr;
    LoadingButton* m_submit = nullptr;
    bool m_saving = false;
};
