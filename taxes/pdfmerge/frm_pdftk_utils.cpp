#include "taxes/pdfmerge/frm_pdftk_utils.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "controls/labels/cm_speed_button.h"
#include "controls/simple/cm_list_view.h"
#include "framework/app/guarded_slots.h"
#include "framework/ui/orvmessage.h"
#include "framework/util/orvutils.h"
#include "platform/core/formats.h"
#include "taxes/pdfmerge/pdf_merge.h"

namespace tarvix {

namespace {

constexpr int kColPath = 3;

QString fileSizeText(const QString &path)
{
    return FormatFloat(QStringLiteral("0.0"), double(FileSizeOf(path)) / 1024.0) + QStringLiteral(" KB");
}

} // namespace

TfrmPdftkUtils::TfrmPdftkUtils(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmPdftkUtils"));
    SetCaption(QStringLiteral("Combinação de arquivos PDF"));
    resize(560, 340);
    auto *layout = new QVBoxLayout(pnArea);
    auto *row = new QHBoxLayout();
    ListFiles = new TCmListView(pnArea);
    ListFiles->setObjectName(QStringLiteral("ListFiles"));
    ListFiles->SetCheckboxes(true);
    ListFiles->setRootIsDecorated(false);
    ListFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListFiles->AddColumn(QString(), 30);
    ListFiles->AddColumn(QStringLiteral("Nome Arquivo"), 300);
    ListFiles->AddColumn(QStringLiteral("Tamanho"), 90);
    ListFiles->AddColumn(QStringLiteral("Path"), 0);
    ListFiles->setColumnHidden(kColPath, true);
    row->addWidget(ListFiles, 1);
    auto *moves = new QVBoxLayout();
    SpeedButton1 = new TCmSpeedButton(pnArea);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setArrowType(Qt::UpArrow);
    SpeedButton1->setToolTip(QStringLiteral("Mover para cima"));
    SpeedButton2 = new TCmSpeedButton(pnArea);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setArrowType(Qt::DownArrow);
    SpeedButton2->setToolTip(QStringLiteral("Mover para baixo"));
    moves->addWidget(SpeedButton1);
    moves->addWidget(SpeedButton2);
    moves->addStretch(1);
    row->addLayout(moves);
    layout->addLayout(row, 1);
    auto *bottom = new QHBoxLayout();
    lblPergunta = new QLabel(QStringLiteral("Combinar os arquivos em um único PDF?"), pnArea);
    lblPergunta->setObjectName(QStringLiteral("lblPergunta"));
    CmButton1 = new TCmButton(pnArea);
    CmButton1->setObjectName(QStringLiteral("CmButton1"));
    CmButton1->setText(QStringLiteral("&Visualizar resultado..."));
    bottom->addWidget(lblPergunta, 1);
    bottom->addWidget(CmButton1);
    layout->addLayout(bottom);
    btnOK->setText(QStringLiteral("&Sim"));
    btnCancel->setText(QStringLiteral("&Não"));

    OpenResult = [](const QString &file) {
        ShellExecuteAndWait(QStringLiteral("open"), file, {}, QString(), 1, false);
    };
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, [this] { btnOKClick(); });
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { btnCancelClick(); });
    ConnectGuarded(CmButton1, &QAbstractButton::clicked, this, [this] { CmButton1Click(); });
    ConnectGuarded(SpeedButton1, &QAbstractButton::clicked, this, [this] { SpeedButton1Click(); });
    ConnectGuarded(SpeedButton2, &QAbstractButton::clicked, this, [this] { SpeedButton2Click(); });
}

void TfrmPdftkUtils::FormShow()
{
    ListFiles->Clear();
    for (const QString &path : FileList) {
        TListItem *item = ListFiles->AddItem(QString(), {QFileInfo(path).fileName(), fileSizeText(path), path});
        ListFiles->SetChecked(item, true);
    }
}

void TfrmPdftkUtils::moveSelected(int delta)
{
    TListItem *item = ListFiles->Selected();
    if (!item)
        return;
    const int from = ListFiles->indexOfTopLevelItem(item);
    const int to = from + delta;
    if (from < 0 || to < 0 || to >= ListFiles->ItemCount())
        return;
    TListItem *other = ListFiles->Item(to);
    const bool checked = ListFiles->Checked(item);
    const QStringList subItems = ListFiles->SubItems(item);
    ListFiles->SetChecked(item, ListFiles->Checked(other));
    ListFiles->SetSubItems(item, ListFiles->SubItems(other));
    ListFiles->SetChecked(other, checked);
    ListFiles->SetSubItems(other, subItems);
    if (from < FileList.size() && to < FileList.size())
        FileList.swapItemsAt(from, to);
    ListFiles->setCurrentItem(other);
    other->setSelected(true);
    ListFiles->setFocus();
}

void TfrmPdftkUtils::SpeedButton1Click()
{
    moveSelected(-1);
}

void TfrmPdftkUtils::SpeedButton2Click()
{
    moveSelected(1);
}

bool TfrmPdftkUtils::Merge()
{
    if (!resultPath_.isEmpty() && QFileInfo::exists(resultPath_))
        QFile::remove(resultPath_);
    resultPath_.clear();
    QStringList inputs;
    for (int i = 0; i < ListFiles->ItemCount(); ++i) {
        TListItem *item = ListFiles->Item(i);
        const QString path = item->text(kColPath);
        if (ListFiles->Checked(item) && QFileInfo(path).isFile())
            inputs << path;
    }
    if (inputs.isEmpty()) {
        ShowMessageBox(QStringLiteral("Erro encontrado"),
                       QStringLiteral("Nenhum dos arquivos selecionados existe mais."), BoxIcon::Warning);
        return false;
    }
    const QString target = CreateTempFileName(GetTempFolder(), QStringLiteral("tvx"), QStringLiteral("pdf"));
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = MergePdf(inputs, target, &error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        ShowMessageBox(QStringLiteral("Erro encontrado"), error, BoxIcon::Warning);
        return false;
    }
    resultPath_ = target;
    return true;
}

void TfrmPdftkUtils::btnOKClick()
{
    confirmed_ = false;
    bool anyTicked = false;
    for (int i = 0; i < ListFiles->ItemCount() && !anyTicked; ++i)
        anyTicked = ListFiles->Checked(ListFiles->Item(i));
    if (!anyTicked) {
        ShowMessageBox(QStringLiteral("Erro encontrado"),
                       QStringLiteral("Não existem arquivos selecionados para efetuar a combinação."),
                       BoxIcon::Warning);
        return;
    }
    if (!Merge())
        return;
    confirmed_ = true;
    SetModalResult(mrOk);
}

void TfrmPdftkUtils::btnCancelClick()
{
    confirmed_ = false;
    DiscardUnconfirmedResult();
    SetModalResult(mrCancel);
}

void TfrmPdftkUtils::CmButton1Click()
{
    if (Merge() && OpenResult)
        OpenResult(resultPath_);
}

void TfrmPdftkUtils::DiscardUnconfirmedResult()
{
    if (confirmed_ || resultPath_.isEmpty())
        return;
    QFile::remove(resultPath_);
    resultPath_.clear();
}

QString MergePdfFiles(const QStringList &files, QWidget *owner)
{
    TFormPtr<TfrmPdftkUtils> dialog(CreateForm<TfrmPdftkUtils>(owner));
    dialog->FileList = files;
    dialog->ShowModal();
    dialog->DiscardUnconfirmedResult();
    return dialog->Confirmed() ? dialog->ResultPath() : QString();
}

} // namespace tarvix
