#pragma once
// The reason dialog: asks for a free-text reason (at most 200 characters), optionally with a
// date, before an entity is deactivated or reactivated.

#include <QDate>
#include <QString>

#include "forms/base/hint_forms.h"

class QLabel;
class QPlainTextEdit;

namespace tarvix {

class TCmTavinDate;

// The marker between the reason and the date in the dialog's answer.
extern const QString kImputBoxDateMarker;

struct TResultInput {
    QString Motivo;
    QDate Data; // null when the answer has none or it is no date
};

class TClsDialogImputBox : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TClsDialogImputBox(QWidget *owner = nullptr);

    QLabel *LabelImput = nullptr;
    QLabel *LabelWarning = nullptr;
    TCmPanel *pnlWarning = nullptr;
    TCmPanel *pnlTop = nullptr;
    TCmPanel *pnlData = nullptr;
    QLabel *lblData = nullptr;
    TCmTavinDate *edtData = nullptr;
    QPlainTextEdit *cmmMotivo = nullptr;
    TCmPanel *pnlContador = nullptr;
    bool ShowWarning = false;

    // The reason, then the marker and the date's text when the date is shown.
    QString Answer() const;
    void cmmMotivoChange();
    // The checks of OK: false (with the "Alerta" box) when the date or the reason is missing.
    bool CanConfirm();

protected:
    void FormShow() override;
    void FormCloseQuery(bool &canClose) override;
};

// Shows the dialog modally; true with `answer` set when the user confirmed with OK. The maximum
// length is the memo's own (200); the date panel shows only when a date label is given.
bool ShowDialogImputBox(const QString &caption, const QString &prompt, int maxLength, const QDate &defaultDate,
                        const QString &dateLabel, const QString &warning, bool showWarning, QString &answer);

// Splits an answer: without the marker all of it is the reason; with it, the reason is the text
// before it and the date "dd/mm/yyyy" after it (null when it makes no date).
TResultInput ParseImputBoxLabel(const QString &answer);

} // namespace tarvix
