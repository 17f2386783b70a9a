#pragma once
// The consistency window "Consistências": lists the messages of a validation (errors first,
// then warnings, then hints). With warnings only the user may still save ("&Sim"); with an
// error only "&Fechar" remains. A double click (or Enter) on a line takes the user to the
// control of the message in the calling window. One instance for the whole program.

#include <QList>
#include <QPointer>
#include <QString>

#include "forms/base/hint_forms.h"
#include "forms/validation/cm_evaluate.h"

class QLabel;

namespace tarvix {

class TCmListBox;

class TClsErrorsForm : public TClsHintForm {
    Q_OBJECT
public:
    explicit TClsErrorsForm(QWidget *owner = nullptr);
    ~TClsErrorsForm() override;

    // ---- components
    TCmListBox *Errors = nullptr;
    TCmPanel *Command = nullptr;
    QLabel *imgError = nullptr;
    QLabel *ImgWarning = nullptr;
    QLabel *imgHint = nullptr;
    TCmPanel *Buttons = nullptr;
    QLabel *lblConfirm = nullptr;
    TCmButton *bbtYes = nullptr;
    TCmButton *bbtNo = nullptr;

    void ClearMessages();
    void AddMessage(const QMetaObject *formClass, const QString &controlName, const QString &fieldName,
                    const QString &text, int kind);
    void LoadEvaluateMessages(TCmEvaluate *evaluate);
    // Shows the window modally over `form`; the modal result.
    int ShowMessages(QWidget *form);

    // The listed lines, in the order they are shown (errors, warnings, hints).
    QStringList Lines() const;
    QWidget *CallingForm() const { return callingForm_; }
    // The double click on line `row`.
    void JumpToMessage(int row);

protected:
    void DoShow() override;
    void KeyDown(int &key, Qt::KeyboardModifiers shift) override;

private:
    void Classify(const TCmError &error);
    const TCmError *ErrorOfRow(int row) const;

    QList<TCmError> errors_, warnings_, hints_;
    QPointer<QWidget> callingForm_;
};

// The program's consistency window (made at start-up, re-made on demand).
extern QPointer<TClsErrorsForm> ClsErrorsForm;
// The window, created (owned by `owner`, the main window) when it does not exist.
TClsErrorsForm *EnsureErrorsForm(QWidget *owner);
// Lists `errors` as error lines of `formClass` in the consistency window shown over `form`;
// false (nothing shown) when there is none.
bool ShowErrorLines(const QMetaObject *formClass, const QStringList &errors, QWidget *form);

// The control named `name` (any case) under `root`, depth first in child order; containers
// are searched, never matched themselves.
QWidget *FindControlByName(QWidget *root, const QString &name);

} // namespace tarvix
