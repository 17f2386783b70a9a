/*
 * Turns client records into address labels and prints them on a sheet of labels. EtiquetaDoCliente
 * copies one client's name and address into a plain struct, and ShowLabelDialog loads a list of
 * those into the dialog's in-memory table CLIENTE before showing it. When the report runs,
 * PrepareReport looks for the dialog among its parents, reads the start position and the number of
 * copies, and fills its own table ETIQUETA: first blank rows for the used places, then the labels.
 * The two tables share one definition, so rows pass from one to the other by field name. The bands
 * and captions depend on the JUMP field, which marks the blank rows.
 */
#include "registry/clients/frm_etiqueta.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include "controls/simple/cm_radio_group.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "platform/report/quickrep.h"
#include "platform/report/report_band.h"
#include "registry/clients/client_report.h"
#include "controls/labels/cm_panel.h"
#include "platform/data/dataset.h"

namespace tarvix {

namespace {

const char *const kLabelFields[] = {"NOME", "ENDERECO", "NUMERO", "COMPLEMENTO", "BAIRRO", "CIDADE",
                                    "UF", "CEP", "RESPONSAVEL", "IDENTIFICACAO", "JUMP"};
// A label's text: 3 mm in from its left edge, 60 mm wide, 2.5 mm a line of the 6-point font.
constexpr double kLabelLeft = 3, kLabelTextWidth = 60, kLabelLine = 2.5;
// Matched to kLabelFields by index, so the two arrays must keep the same length and order. Append
// cuts its texts to these same numbers, so a width changed here must be changed there too.
const int kLabelWidths[] = {50, 40, 10, 30, 40, 40, 2, 9, 50, 60, 1};

// Fields are defined before Open, which makes the table ready for rows. Both the dialog and the
// report call this, and PrepareReport relies on it when it copies every field but JUMP by name.
void DefineLabelTable(TOrvMemoryData *table)
{
    for (int i = 0; i < int(std::size(kLabelFields)); ++i)
        table->FieldDefs().Add(QLatin1String(kLabelFields[i]), ftString, kLabelWidths[i]);
    table->Open();
}

// A field that the data set does not have reads as an empty text, so a client query may leave
// columns out.
QString Get(TDataSet *ds, const QString &name)
{
    TField *f = ds->FindField(name);
    return f ? f->AsString() : QString();
}

void Put(TDataSet *ds, const char *name, const QString &value)
{
    ds->FieldByName(QLatin1String(name))->SetAsString(value);
}

} // namespace

// The address prefix is chosen once for the seven address fields, so a label never mixes parts of
// the postal address with parts of the main one. The name, the person in charge and the code do
// not depend on that choice.
TEtiquetaCliente EtiquetaDoCliente(TDataSet *ds)
{
    TEtiquetaCliente label;
    label.NOME = Get(ds, QStringLiteral("NOME"));
    label.RESPONSAVEL = Get(ds, QStringLiteral("RESP"));
    // The caption takes 13 of the 60 characters that IDENTIFICACAO holds, which leaves 47 for the
    // code.
    label.IDENTIFICACAO = QStringLiteral("Cód. Cliente:") + Get(ds, QStringLiteral("CODIGO"));
    const QString prefix = HasPostalAddress(ds) ? QStringLiteral("PST_") : QString();
    label.ENDERECO = Get(ds, prefix + QStringLiteral("ENDERECO"));
    label.NUMERO = Get(ds, prefix + QStringLiteral("NUMERO"));
    label.COMPLEMENTO = Get(ds, prefix + QStringLiteral("COMPLEMENTO"));
    label.BAIRRO = Get(ds, prefix + QStringLiteral("BAIRRO"));
    label.CIDADE = Get(ds, prefix + QStringLiteral("CIDADE"));
    label.UF = Get(ds, prefix + QStringLiteral("UF"));
    label.CEP = Get(ds, prefix + QStringLiteral("CEP"));
    return label;
}

// ---------------------------------------------------------------------------------------------

TfrmSelEtiquetaFatura::TfrmSelEtiquetaFatura(QWidget *owner) : TClsReportSelect(owner)
{
    setObjectName(QStringLiteral("frmSelEtiquetaFatura"));
    SetCaption(QStringLiteral("Relação de Etiquetas "));
    CLIENTE = new TOrvMemoryData(this);
    CLIENTE->setObjectName(QStringLiteral("CLIENTE"));
    DefineLabelTable(CLIENTE);
    auto *box = new QWidget(pnArea);
    auto *row = new QHBoxLayout(box);
    // The minimum of 1 makes the positions count from one and gives each label at least one copy,
    // which PrepareReport uses without checking again.
    auto spin = [](QWidget *parent, const char *name, int top) {
        auto *s = new QSpinBox(parent);
        s->setObjectName(QLatin1String(name));
        s->setRange(1, top);
        s->setValue(1);
        return s;
    };
    auto *position = new QGroupBox(QStringLiteral("Posição Inicial"), box);
    auto *positionForm = new QFormLayout(position);
    EdtColuna = spin(position, "EdtColuna", 3);
    EdtLinha = spin(position, "EdtLinha", 10);
    positionForm->addRow(QStringLiteral("Coluna"), EdtColuna);
    positionForm->addRow(QStringLiteral("Linha"), EdtLinha);
    auto *copies = new QGroupBox(QStringLiteral("Quantidade Cópias por Etiqueta"), box);
    auto *copiesForm = new QFormLayout(copies);
    edtCopia = spin(copies, "edtCopia", 100);
    copiesForm->addRow(QStringLiteral("Cópia"), edtCopia);
    row->addWidget(position);
    row->addWidget(copies);
    // Index 0 puts the box above whatever the base class has already placed in the area.
    if (auto *layout = qobject_cast<QVBoxLayout *>(pnArea->layout()))
        layout->insertWidget(0, box);
}

void TfrmSelEtiquetaFatura::FormCreate()
{
    // The base runs first, so nothing it does can undo the settings that follow.
    TClsReportSelect::FormCreate();
    ReportFormClass = FormClassOf<TfrmRptEtiquetaFatura>();
    // Labels print in the graphic layout only.
    rgModoImpressao->SetItemIndex(0);
    rgModoImpressao->setEnabled(false);
}

void TfrmSelEtiquetaFatura::OpenMasterDataSet(TClsReportForm *)
{
    // The labels are in memory: no query to open.
}

void TfrmSelEtiquetaFatura::Clear() { CLIENTE->EmptyTable(); }

// Each text is cut to its field's width in kLabelWidths. JUMP is left unset: only the report's own
// table marks rows with it.
void TfrmSelEtiquetaFatura::Append(const TEtiquetaCliente &l)
{
    CLIENTE->Append();
    Put(CLIENTE, "NOME", l.NOME.left(50));
    Put(CLIENTE, "ENDERECO", l.ENDERECO.left(40));
    Put(CLIENTE, "NUMERO", l.NUMERO.left(10));
    Put(CLIENTE, "COMPLEMENTO", l.COMPLEMENTO.left(30));
    Put(CLIENTE, "BAIRRO", l.BAIRRO.left(40));
    Put(CLIENTE, "CIDADE", l.CIDADE.left(40));
    Put(CLIENTE, "UF", l.UF.left(2));
    Put(CLIENTE, "CEP", l.CEP.left(9));
    Put(CLIENTE, "RESPONSAVEL", l.RESPONSAVEL.left(50));
    Put(CLIENTE, "IDENTIFICACAO", l.IDENTIFICACAO.left(60));
    CLIENTE->Post();
}

void ShowLabelDialog(const QList<TEtiquetaCliente> &labels, QWidget *owner)
{
    TFormPtr<TfrmSelEtiquetaFatura> dialog(CreateForm<TfrmSelEtiquetaFatura>(owner));
    {
        // The hold lives in this inner block, so it has ended before ShowModal starts.
        const TControlsHold hold(dialog->CLIENTE); // the grid takes the labels at once
        dialog->Clear();
        for (const TEtiquetaCliente &label : labels)
            dialog->Append(label);
    }
    dialog->ShowModal();
}

// ---------------------------------------------------------------------------------------------

TfrmRptEtiquetaFatura::TfrmRptEtiquetaFatura(QWidget *owner) : TClsReportForm(owner)
{
    setObjectName(QStringLiteral("frmRptEtiquetaFatura"));
    ETIQUETA = new TOrvMemoryData(this);
    ETIQUETA->setObjectName(QStringLiteral("ETIQUETA"));
    DefineLabelTable(ETIQUETA);

    // "Etiqueta compátivel PIMACO 6180 ( 100 folhas 3000 etiquetas Tamanho Carta )"
    TQRPage &page = QuickRep->Page();
    // Letter is 215.9 by 279.4 mm. The side margins leave 215.9 - 12.7 - 4.8 = 198.4 mm, or about
    // 66.1 mm for each of 3 columns. The height left is 262.9 mm: ten bands of 25.4 mm take 254,
    // and the remaining 8.9 mm cannot hold an eleventh. Changing a margin or the band height can
    // alter the number of rows, on which PrepareReport's count of blanks depends.
    page.PaperSize = QPageSize(QPageSize::Letter);
    page.LeftMargin = 12.7;
    page.RightMargin = 4.8;
    page.TopMargin = 4.8;
    page.BottomMargin = 11.7;
    page.Columns = 3;
    page.ColumnSpace = 0;
    // Header and footer neither print nor take height, so the first row of labels starts right at
    // the top margin.
    PageHeaderBand->BeforePrint = [](TReportBand *, bool &print) { print = false; };
    PageFooterBand->BeforePrint = [](TReportBand *, bool &print) { print = false; };
    PageHeaderBand->SetHeight(0);
    PageFooterBand->SetHeight(0);
    DetailBand->SetHeight(25.4);
    // Each label (66.1 mm wide on the sheet) prints inside its own width, 3 mm from either side:
    // the name, the address and the city take two lines where they need them, so that nothing
    // runs into the next label; the code shares the postal code's line.
    const QFont font(QStringLiteral("Arial"), 6);
    const double left = kLabelLeft, width = kLabelTextWidth, line = kLabelLine;
    // Automatic sizing is off so that the bounds given here hold whatever the length of the text.
    // The tops used below stack without overlap: 1.2, 6.2, 8.7, 13.7, 16.2 and 21.2 mm, the last
    // line ending at 23.7 inside the 25.4 mm band.
    auto text = [&](const QString &field, double x, double top, double w, double h = kLabelLine) {
        auto *t = new TQRDBText(DetailBand);
        t->SetDataSet(ETIQUETA);
        t->SetDataField(field);
        t->SetFont(font);
        t->SetBounds(x, top, w, h);
        t->SetAutoSize(false);
        return t;
    };
    auto label = [&](double x, double top, double w, double h = kLabelLine) {
        auto *l = new TQRLabel(DetailBand);
        l->SetFont(font);
        l->SetBounds(x, top, w, h);
        l->SetAutoSize(false);
        return l;
    };
    text(QStringLiteral("NOME"), left, 1.2, width, 2 * line)->SetWordWrap(true);
    QRLabel1 = label(left, 6.2, 10.4);
    QRLabel1->SetCaption(QStringLiteral("A/C Sr.(a)"));
    // The caption is fixed text, so it would appear on the skipped places too. The texts bound to
    // fields need no such test, as a blank row has nothing but JUMP filled.
    QRLabel1->BeforePrint = [this](TQRPrintable *, bool &print) {
        print = ETIQUETA->FieldByName(QStringLiteral("JUMP"))->AsString() != QLatin1String("T");
    };
    text(QStringLiteral("RESPONSAVEL"), left + 10.4, 6.2, width - 10.4);
    lblEndereco = label(left, 8.7, width, 2 * line);
    lblEndereco->SetWordWrap(true);
    text(QStringLiteral("BAIRRO"), left, 13.7, width);
    lblCidade = label(left, 16.2, width, 2 * line);
    lblCidade->SetWordWrap(true);
    text(QStringLiteral("CEP"), left, 21.2, 20);
    // Starts 1 mm after the 20 mm of the postal code and ends at 3 + 21 + 39 = 63 mm, the same
    // right edge as the full-width lines.
    auto *ident = text(QStringLiteral("IDENTIFICACAO"), left + 21, 21.2, width - 21);
    ident->SetAlignment(Qt::AlignRight);
    // Address and city join several fields, so their captions are composed for each row just
    // before it prints. On a blank row they must be emptied, since a caption keeps the text of the
    // row before. The print flag is left alone: a blank row has to take up its place on the sheet.
    DetailBand->BeforePrint = [this](TReportBand *, bool &) {
        auto f = [this](const char *name) { return ETIQUETA->FieldByName(QLatin1String(name))->AsString(); };
        if (f("JUMP") == QLatin1String("T")) {
            lblEndereco->SetCaption(QString());
            lblCidade->SetCaption(QString());
            return;
        }
        lblEndereco->SetCaption(f("ENDERECO") + QStringLiteral(", ") + f("NUMERO") + QStringLiteral(" - ") +
                                f("COMPLEMENTO"));
        lblCidade->SetCaption(f("CIDADE") + QStringLiteral(" - ") + f("UF"));
    };
}

void TfrmRptEtiquetaFatura::FormCreate()
{
    TClsReportForm::FormCreate();
    SetExistReportGraphic(true);
}

// Walks up the chain of parents until it meets the dialog. The result is null when the report was
// created outside one, and PrepareReport then uses 1 for each setting and adds no labels.
TfrmSelEtiquetaFatura *TfrmRptEtiquetaFatura::Selection() const
{
    for (QObject *o = parent(); o; o = o->parent())
        if (auto *dialog = qobject_cast<TfrmSelEtiquetaFatura *>(o))
            return dialog;
    return nullptr;
}

void TfrmRptEtiquetaFatura::PrepareReport()
{
    TClsReportForm::PrepareReport();
    // Emptied on each run, so that a second preview does not add its rows to those of the first.
    ETIQUETA->EmptyTable();
    TfrmSelEtiquetaFatura *selection = Selection();
    const int column = selection ? selection->EdtColuna->value() : 1;
    const int line = selection ? selection->EdtLinha->value() : 1;
    const int copies = selection ? selection->edtCopia->value() : 1;
    for (int i = 0; i < (column - 1) * 10 + (line - 1); ++i) {
        ETIQUETA->Append();
        Put(ETIQUETA, "JUMP", QStringLiteral("T"));
        ETIQUETA->Post();
    }
    if (selection) {
        TOrvMemoryData *source = selection->CLIENTE;
        // The copies of a label are appended one after the other, so they come out in neighbouring
        // places. The loop moves the dialog's own cursor and leaves it at the end.
        for (source->First(); !source->Eof(); source->Next())
            for (int c = 0; c < copies; ++c) {
                ETIQUETA->Append();
                // JUMP is skipped and stays unset, which is how a real label differs from a blank
                // row.
                for (const char *name : kLabelFields)
                    if (qstrcmp(name, "JUMP") != 0)
                        Put(ETIQUETA, name, Get(source, QLatin1String(name)));
                ETIQUETA->Post();
            }
    }
    // Appending leaves the cursor on the last row, so it goes back to the first before the report
    // receives the table.
    ETIQUETA->First();
    SetMasterDataSet(ETIQUETA);
    QuickRep->SetDataSet(ETIQUETA);
}

} // namespace tarvix
