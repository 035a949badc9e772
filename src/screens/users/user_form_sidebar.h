#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "utils/ordered_json.h"

class LoadingButton;
class QPushButton;
class QStackedWidget;
class UserFormFields;

// Opens the user form in a 480 px panel at the right edge of the window and
// returns at once. `user`: the record to edit, none to create one. After a
// successful save the panel closes itself and then runs `onSaved`.
void showUserFormSidebar(QWidget* context, std::optional<OrderedJson> user,
                         std::function<void()> onSaved);

namespace detail {

// The panel's content.
class UserFormSidebarContent : public QWidget {
    Q_OBJECT
public:
    UserFormSidebarContent(std::optional<OrderedJson> user, std::function<void()> onSaved,
                           QWidget* parent = nullptr);
    ~UserFormSidebarContent() override;

    bool isEditing() const;
    bool isSaving() const { return m_saving; }
    UserFormFields* fields() const { return m_fields; }

    QCoro::Task<> _saveUser();

private:
    QWidget* buildHeader();
    QWidget* buildForm();
    QWidget* buildFooter();
    QWidget* _buildSectionTitle(const QString& icon, const QString& title);
    void setSaving(bool saving);

    std::function<void()> m_onSaved;
    UserFormFields* m_fields = nullptr;
    QStackedWidget* m_body = nullptr;
    QPushButton* m_cancel = nullptr;
    LoadingButton* m_submit = nullptr;
    bool m_saving = false;
};

}  // namespace detail
