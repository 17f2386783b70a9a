#pragma once
// "Combinação de arquivos PDF": the chosen files as ticked lines the user may reorder or untick;
// "&Sim" merges the ticked ones into a new temporary PDF, "&Visualizar resultado..." merges and
// opens the result, "&Não" declines.

#include <functional>

#include <QStringList>

#include "forms/base/hint_forms.h"

class QLabel;

namespace tarvix {

class TCmButton;
class TCmListView;
class TCmSpeedButton;

class TfrmPdftkUtils : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmPdftkUtils(QWidget *owner = nullptr);

    // The paths in line order.
    QStringList FileList;
    // The merged file of the latest merge; empty before any.
    QString ResultPath() const { return resultPath_; }
    // Set when the user confirmed with at least one line ticked and the merge succeeded.
    bool Confirmed() const { return confirmed_; }
    // Opens a merged file for the preview (the desktop's viewer unless replaced).
    std::function<void(const QString &file)> OpenResult;

    TCmListView *ListFiles = nullptr;
    QLabel *lblPergunta = nullptr;
    TCmButton *CmButton1 = nullptr;
    TCmSpeedButton *SpeedButton1 = nullptr;
    TCmSpeedButton *SpeedButton2 = nullptr;

    void btnOKClick();
    void btnCancelClick();
    void CmButton1Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    // Removes the merged file unless the user confirmed it (it then belongs to the caller).
    void DiscardUnconfirmedResult();

protected:
    void FormShow() override;

private:
    // Merges the ticked lines whose files exist into a new result path; a failure is shown
    // and leaves no result.
    bool Merge();
    void moveSelected(int delta);

    QString resultPath_;
    bool confirmed_ = false;
};

} // namespace tarvix
