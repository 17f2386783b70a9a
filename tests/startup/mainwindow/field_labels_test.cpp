// Every register the main menu opens speaks of its fields in the user's words: a field the
// window captions (an edit's caption, a check box's text, a column of its list) carries that
// caption as its label, and so wherever the program names the field by itself: the order-by
// menu, the search's (F2) titles, the user log's line of a change, the record's history (F6)
// and the message that stops Gravar with a required field left empty. A coded value reads in
// the search as the register's list shows it. Each register is
// driven as the user does, on the full-length office.

#include <functional>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/common/field_data_link.h"
#include "controls/edits/tavin_custom.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/labels/cm_label.h"
#include "controls/lookup/tavin_list.h"
#include "forms/core/form.h"
#include "forms/nav/log_history.h"
#include "forms/nav/master_detail_form.h"
#include "forms/nav/nav_db_form.h"
#include "forms/search/find_form.h"
#include "forms/validation/errors_form.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exception_message.h"
#include "platform/data/dataset.h"
#include "platform/data/fields.h"
#include "startup/support/office_menu_fixture.h"
#include "support/db_query.h"
#include "support/full_length_office.h"

namespace tarvix::test {
namespace {

// A caption as the user reads it: no accelerator mark, no colon or blanks at its end.
QString Plain(QString text)
{
    text.remove(QLatin1Char('&'));
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text.trimmed();
}

QString LabelText(QWidget *w)
{
    if (auto *label = qobject_cast<QLabel *>(w))
        return Plain(label->text());
    if (auto *label = qobject_cast<TCmLabel *>(w))
        return Plain(label->Caption());
    return {};
}

// The caption the window shows for a control: its own text (a check box), its row's label in a
// form, the label left of it in a grid of fields, or a label that names it as its buddy.
QString CaptionOf(QWidget *window, QWidget *control)
{
    if (auto *box = qobject_cast<QAbstractButton *>(control))
        return Plain(box->text());
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->buddy() == control)
            return Plain(label->text());
    for (TCmLabel *label : window->findChildren<TCmLabel *>())
        if (label->FocusControl() == control)
            return Plain(label->Caption());
    for (QWidget *w = control; w && w != window; w = w->parentWidget()) {
        for (QFormLayout *form : window->findChildren<QFormLayout *>())
            if (QWidget *label = form->labelForField(w))
                return LabelText(label);
        for (QGridLayout *grid : window->findChildren<QGridLayout *>()) {
            const int at = grid->indexOf(w);
            if (at < 0)
                continue;
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(at, &row, &column, &rows, &columns);
            QLayoutItem *left = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr;
            return left && left->widget() ? LabelText(left->widget()) : QString();
        }
        // A lookup's row (key, button, description) is captioned as one; a row of several
        // fields (a telephone's codes and number) names none of them alone.
        if (w != control)
            break;
        int fields = 0;
        for (QWidget *child : w->parentWidget()->findChildren<QWidget *>())
            fields += DataLinkOf(child) != nullptr;
        if (fields > 1)
            break;
    }
    return {};
}

// The captions of the register's own fields (those of the data set it saves), by field name:
// its edits' first, else its list's column titles.
QHash<QString, QString> Captions(TClsNavDBForm *form, TDataSet *ds)
{
    QHash<QString, QString> captions;
    for (QWidget *control : form->findChildren<QWidget *>()) {
        TCmFieldDataLink *link = DataLinkOf(control);
        TField *field = link ? link->Field() : nullptr;
        if (!field || field->DataSet() != ds || captions.contains(field->FieldName()))
            continue;
        if (const QString caption = CaptionOf(form, control); !caption.isEmpty())
            captions.insert(field->FieldName(), caption);
    }
    for (TCmDBGrid *grid : form->findChildren<TCmDBGrid *>()) {
        if (grid->DataSet() != ds)
            continue;
        for (int i = 0; i < grid->Columns().Count(); ++i) {
            TCmColumn *column = grid->Columns()[i];
            const QString title = Plain(column->TitleCaption());
            if (column->Visible() && column->Field() && !title.isEmpty() && !captions.contains(column->FieldName()))
                captions.insert(column->Field()->FieldName(), title);
        }
    }
    return captions;
}

// The labels a Part gives where the register captions the field otherwise (a caption that
// changes with the record, a list's short title).
const QHash<QString, QString> &PartLabels()
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("TfrmCadCliente.NOME"), QStringLiteral("Razão Social/Nome")},
        {QStringLiteral("TfrmCadCliente.CNPJ_CPF"), QStringLiteral("C.N.P.J./C.P.F.")},
        {QStringLiteral("TfrmCadCliente.FANTASIA"), QStringLiteral("Nome Fantasia")},
        {QStringLiteral("TfrmCadCliente.IE_RG"), QStringLiteral("I.E./R.G.")},
        {QStringLiteral("TfrmCadCliente.RG_RESP"), QStringLiteral("R.G. Responsável")},
        {QStringLiteral("TfrmCadCliente.ENDERECO"), QStringLiteral("Endereço ( Rua, Av. etc.. )")},
        {QStringLiteral("TfrmCadCliente.TEL"), QStringLiteral("Telefone1")},
        {QStringLiteral("TfrmCadCliente.FAX"), QStringLiteral("Telefone2")},
        {QStringLiteral("TfrmCadCliente.EMAIL"), QStringLiteral("Email")},
        {QStringLiteral("TfrmCadCliente.UF"), QStringLiteral("UF")},
        {QStringLiteral("TfrmCadCliente.CEP"), QStringLiteral("CEP")},
        // The client look-up's words for the postal address.
        {QStringLiteral("TfrmCadCliente.PST_ENDERECO"), QStringLiteral("Endereço ( Postal )")},
        {QStringLiteral("TfrmCadCliente.PST_UF"), QStringLiteral("UF")},
        {QStringLiteral("TfrmCadCliente.PST_CEP"), QStringLiteral("CEP")},
        {QStringLiteral("TfrmCadFuncionario.MATRICULA"), QStringLiteral("Código")},
    };
    return labels;
}

// Where a text names a field by its column name, as the log and the history write a field.
bool NamesColumn(const QString &text, const QString &column)
{
    return text.startsWith(column + QLatin1Char(':')) || text.contains(QLatin1Char('"') + column + QLatin1Char('"')) ||
           text.contains(QLatin1Char('|') + column + QLatin1Char(':')) ||
           text.contains(QLatin1Char('\n') + column + QLatin1Char(':'));
}

class FieldLabels : public OfficeMenuTest {
protected:
    void SetUp() override
    {
        OfficeMenuTest::SetUp();
        SeedFullLengthOffice(dbPath_);
        // As the program's start: F2 opens the search.
        TClsFindForm::RegisterWithDataForms();
        // Questions answered "Sim", notices closed; what the user was told is kept.
        previous_ = SetMessageBoxResponder([this](const MessageBoxRequest &box) {
            told_ << box.Text;
            return box.Buttons == BoxButtons::YesNo || box.Buttons == BoxButtons::YesNoCancel ? int(BoxResult::Yes)
                                                                                              : int(BoxResult::Ok);
        });
    }
    void TearDown() override
    {
        SetMessageBoxResponder(previous_);
        OfficeMenuTest::TearDown();
    }

    MessageBoxResponder previous_;
    QStringList told_;

    // A client's register shows the first client with rows there, chosen by its code as the user
    // chooses it.
    static void ChooseAClientWithRows(TClsNavDBForm *form)
    {
        TDataSet *ds = form->ActiveDataSet();
        auto *md = qobject_cast<TClsNavMasterDetailForm *>(form);
        if (!md || !ds || (ds->Active() && !ds->IsEmpty()))
            return;
        TDataSet *master = md->MasterDataSet();
        for (master->First(); !master->Eof() && (!ds->Active() || ds->IsEmpty()); master->Next()) {
            ChooseShownMaster(md);
        }
    }

    static void Click(QWidget *button)
    {
        QApplication::setActiveWindow(button->window());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Gravar, and what the user was told: the boxes, the window's list of rules, a refusal the
    // data module shows.
    QStringList Save(TClsNavDBForm *form)
    {
        told_.clear();
        auto previousOnError = ClsDBDataModule->OnError;
        ClsDBDataModule->OnError = [this](const std::exception &error, const auto &) { told_ << ExceptionMessage(error); };
        InspectWindowsOpenedBy([&] { Click(form->bbtOk); },
                               [this](QWidget *w) {
                                   if (auto *rules = qobject_cast<TClsErrorsForm *>(w))
                                       told_ << rules->Lines().join(QLatin1Char(' '));
                               });
        ClsDBDataModule->OnError = previousOnError;
        return told_;
    }

    // Alterar on the record shown, else on the last (the record shown may be one the window keeps
    // as it is: a tax of the system's own); Novo where the window alters none. Whether editing.
    static bool BeginEditing(TClsNavDBForm *form)
    {
        TDataSet *ds = form->ActiveDataSet();
        if (form->bbtModify->isVisible() && form->bbtModify->isEnabled()) {
            Click(form->bbtModify);
            if (ds->State() == dsBrowse && form->bbtLast->isVisible() && form->bbtLast->isEnabled()) {
                Click(form->bbtLast);
                Click(form->bbtModify);
            }
        } else if (form->bbtNew->isVisible() && form->bbtNew->isEnabled()) {
            Click(form->bbtNew);
        }
        return ds->State() == dsEdit || ds->State() == dsInsert;
    }

    static void CancelEditing(TClsNavDBForm *form)
    {
        TDataSet *ds = form->ActiveDataSet();
        if (ds->State() != dsBrowse && form->bbtCancel->isVisible() && form->bbtCancel->isEnabled())
            Click(form->bbtCancel);
        if (ds->State() != dsBrowse)
            ds->Cancel();
    }

    // The first edit of the record's own texts the user can retype, names and descriptions first.
    static TCmTavinCustom *TextEdit(TClsNavDBForm *form, TDataSet *ds)
    {
        QList<TCmTavinCustom *> edits = form->findChildren<TCmTavinCustom *>();
        std::stable_partition(edits.begin(), edits.end(), [](TCmTavinCustom *edit) {
            const QString name = edit->DataField().toUpper();
            return name.contains(QLatin1String("NOME")) || name.contains(QLatin1String("DESCRICAO")) ||
                   name.contains(QLatin1String("TITULO"));
        });
        for (TCmTavinCustom *edit : edits) {
            TField *field = edit->Field();
            if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly() && field && field->DataSet() == ds &&
                field->FieldKind() == fkData && field->DataType() == ftString && !field->ReadOnly() &&
                field->Size() >= 8 && edit->EditKind() != ekList)
                return edit;
        }
        return nullptr;
    }
};

TEST_F(FieldLabels, EveryRegisterNamesItsFieldsByTheirCaptionsInSearchesLogAndHistory)
{
    ShowMainMenu();
    QStringList requiredMet;
    const QStringList walked = WalkRegisterWindows([&](TClsNavDBForm *form, const QString &name) {
        form->WaitForLoader();
        TDataSet *ds = form->ActiveDataSet();
        ChooseAClientWithRows(form);
        if (!ds || !ds->Active() || ds->IsEmpty()) {
            ADD_FAILURE() << "shows no record";
            return;
        }

        // The captions (or the Part's own labels) are the labels.
        const QHash<QString, QString> captions = Captions(form, ds);
        if (captions.isEmpty()) {
            // A window of ticks: its fields belong to the lists it ticks.
            return;
        }
        QStringList labelled; // the captioned columns whose label is not their name
        for (auto it = captions.cbegin(); it != captions.cend(); ++it) {
            TField *field = ds->FindField(it.key());
            const QString part = PartLabels().value(name + QLatin1Char('.') + it.key());
            const QString expected = part.isEmpty() ? it.value() : part;
            EXPECT_EQ(field->DisplayLabel().toStdString(), expected.toStdString())
                << it.key().toStdString() << " is captioned \"" << it.value().toStdString() << "\"";
            if (expected != it.key())
                labelled << it.key();
        }
        const auto namesALabelledColumn = [&labelled](const QString &text) {
            QStringList named;
            for (const QString &column : labelled)
                if (NamesColumn(text, column))
                    named << column;
            return named.join(QLatin1Char(' ')).toStdString();
        };

        // The order-by menu.
        for (QAction *item : form->mnuOrderBy->actions())
            EXPECT_FALSE(labelled.contains(item->text().trimmed())) << "order by " << item->text().toStdString();

        // F2: the titles are the labels, a coded value reads as the register's list shows it.
        QApplication::setActiveWindow(form);
        const QVariant id = ds->FindField(QStringLiteral("ID")) ? ds->FieldByName(QStringLiteral("ID"))->Value() : QVariant();
        QHash<QString, QString> listed;
        for (TCmDBGrid *grid : form->findChildren<TCmDBGrid *>())
            if (grid->DataSet() == ds)
                for (int i = 0; i < grid->Columns().Count(); ++i)
                    if (TField *field = grid->Columns()[i]->Field())
                        listed.insert(field->FieldName(),
                                      grid->model()->index(ds->CurrentRow(), i).data(Qt::DisplayRole).toString());
        bool searched = false;
        InspectWindowsOpenedBy([&] { QTest::keyClick(form, Qt::Key_F2); },
                               [&](QWidget *w) {
                                   auto *search = qobject_cast<TClsFindForm *>(w);
                                   if (!search)
                                       return;
                                   searched = true;
                                   TCmDBGrid *grid = search->grdBrowse;
                                   TDataSet *rows = grid->DataSet();
                                   const bool onRecord = !id.isNull() && rows->Locate(QStringLiteral("ID"), id, 0);
                                   for (int i = 0; i < grid->Columns().Count(); ++i) {
                                       TCmColumn *column = grid->Columns()[i];
                                       TField *field = column->Field();
                                       if (!column->Visible() || !field || !field->Visible())
                                           continue;
                                       const QString fieldName = field->FieldName();
                                       if (labelled.contains(fieldName)) {
                                           EXPECT_EQ(column->TitleCaption().toStdString(),
                                                     ds->FieldByName(fieldName)->DisplayLabel().toStdString())
                                               << "F2's title of " << fieldName.toStdString();
                                       }
                                       if (onRecord && listed.contains(fieldName)) {
                                           EXPECT_EQ(grid->model()
                                                         ->index(rows->CurrentRow(), i)
                                                         .data(Qt::DisplayRole)
                                                         .toString()
                                                         .toStdString(),
                                                     listed.value(fieldName).toStdString())
                                               << "F2's cell of " << fieldName.toStdString();
                                       }
                                   }
                               });
        if (form->mnuSearch->isEnabled()) {
            EXPECT_TRUE(searched) << "F2 opened no search";
        }

        // One Alterar: a text retyped, Gravar; the log's line names the field by its label.
        if (form->bbtModify->isVisible() && form->bbtModify->isEnabled()) {
            const int before = QueryScalar(dbPath_, QStringLiteral("select coalesce(max(ID), 0) from USUARIO_LOG")).toInt();
            QTest::mouseClick(form->bbtModify, Qt::LeftButton);
            TCmTavinCustom *edit = TextEdit(form, ds);
            bool saved = false;
            if (edit && ds->State() == dsEdit) {
                QTest::mouseClick(edit, Qt::LeftButton);
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(edit, QStringLiteral("Alterado"));
                InspectWindowsOpenedBy([&] { QTest::mouseClick(form->bbtOk, Qt::LeftButton); }, [](QWidget *) {});
                // A record the window's rules refuse (the full-length office's widest values) is
                // dropped: its log is not the point here.
                saved = ds->State() == dsBrowse &&
                        edit->Field()->AsString().trimmed().compare(QStringLiteral("Alterado"), Qt::CaseInsensitive) == 0;
            }
            if (ds->State() != dsBrowse)
                ds->Cancel();
            const QList<QVariantList> lines = QueryRows(
                dbPath_, QStringLiteral("select LOG from USUARIO_LOG where ID > %1 order by ID desc").arg(before));
            if (saved && labelled.contains(edit->Field()->FieldName())) {
                const QString line = lines.isEmpty() ? QString() : lines.first().value(0).toString();
                EXPECT_FALSE(lines.isEmpty()) << "Alterar logged nothing; told: " << told_.join(QLatin1Char('|')).toStdString();
                EXPECT_EQ(namesALabelledColumn(line), "") << line.toStdString();
                EXPECT_TRUE(line.contains(QLatin1Char('"') + edit->Field()->DisplayLabel() + QLatin1Char('"')))
                    << line.toStdString();
            }
        }

        // F6: the record's history reads the labels too.
        QStringList history;
        InspectWindowsOpenedBy([&] { QTest::keyClick(form, Qt::Key_F6); },
                               [&](QWidget *w) {
                                   if (auto *h = qobject_cast<TClsLogHistory *>(w))
                                       for (int i = 0; i < h->DBCtrlGrid->count(); ++i)
                                           history << h->DBCtrlGrid->item(i)->text();
                               });
        for (const QString &entry : history)
            EXPECT_EQ(namesALabelledColumn(entry), "") << entry.toStdString();

        // The required-field message: each captioned field the window binds to an edit, emptied
        // by keys and required (by its data set's table, else here), stops Gravar naming the field
        // by its label; a rule of the window that stops it first names no column either.
        QList<QPointer<TCmTavinCustom>> edits;
        int met = 0;
        for (TCmTavinCustom *edit : form->findChildren<TCmTavinCustom *>())
            if (TField *field = edit->Field();
                field && field->DataSet() == ds && field->FieldKind() == fkData && captions.contains(field->FieldName()))
                edits << edit;
        for (const QPointer<TCmTavinCustom> &edit : edits) {
            if (!edit || !BeginEditing(form))
                break;
            TField *field = edit->Field();
            if (!field || !edit->isVisible() || !edit->isEnabled() || edit->isReadOnly() || field->ReadOnly()) {
                CancelEditing(form);
                continue;
            }
            const QString column = field->FieldName();
            const QString part = PartLabels().value(name + QLatin1Char('.') + column);
            const QString label = part.isEmpty() ? captions.value(column) : part;
            QTest::mouseClick(edit, Qt::LeftButton);
            QTest::keyClick(edit, Qt::Key_Home);
            QTest::keyClick(edit, Qt::Key_End, Qt::ShiftModifier);
            QTest::keyClick(edit, Qt::Key_Delete);
            const bool required = field->Required();
            field->SetRequired(true);
            const QStringList said = Save(form);
            field->SetRequired(required);
            const bool stored = ds->State() == dsBrowse;
            CancelEditing(form);
            const QString text = said.join(QLatin1Char('\n'));
            EXPECT_EQ(namesALabelledColumn(text), "") << column.toStdString() << ": " << text.toStdString();
            if (text.contains(QLatin1String("deve ter um valor"))) {
                EXPECT_TRUE(text.contains(QStringLiteral("O campo '%1' deve ter um valor").arg(label)))
                    << column.toStdString() << " is captioned \"" << label.toStdString() << "\": " << text.toStdString();
                ++met;
            } else if (stored) {
                // A masked edit emptied by keys still holds its blanks and literals: to the data
                // layer the field is not empty.
                EXPECT_TRUE(edit->Mask().IsMasked()) << column.toStdString() << " was stored emptied, though required";
            }
        }
        if (met > 0)
            requiredMet << name;
    });
    for (const char *expected : {"TfrmCadGrupoCAE", "TfrmCadImpostos", "TfrmCadCliente", "TfrmCadTipoProcesso",
                                 "TfrmCadConfiguracaoCliente"})
        EXPECT_TRUE(walked.contains(QLatin1String(expected))) << walked.join(QLatin1Char(' ')).toStdString();
    // The rules of a window stop an emptied field before the data layer does where they require it;
    // the data layer's message is met wherever they let one through.
    for (const char *expected : {"TfrmCadGrupoCAE", "TfrmCadImpostos", "TfrmCadCliente", "TfrmCadFuncionario"})
        EXPECT_TRUE(requiredMet.contains(QLatin1String(expected))) << requiredMet.join(QLatin1Char(' ')).toStdString();
}

// A pick list of a coded field lists the lines its data set's table of labels gives the field, in
// their order: the table is their one source, so lines changed there are what each window's list
// shows when dropped (Ctrl+Enter at Alterar). The stored value stays the line's code.
TEST_F(FieldLabels, EveryPickListOfACodedFieldListsTheLinesOfItsDataSetsTable)
{
    ShowMainMenu();
    QStringList findings, judged;
    WalkMenuWindows([&](QWidget *w) {
        const QString name = QString::fromLatin1(w->metaObject()->className()).section(QStringLiteral("::"), -1);
        QList<TCmTavinCustom *> lists;
        for (TCmTavinCustom *edit : w->findChildren<TCmTavinCustom *>())
            if (edit->EditKind() == ekList && edit->DataSource() && !edit->DataField().isEmpty())
                lists << edit;
        if (lists.isEmpty() || judged.contains(name))
            return;
        judged << name;
        auto *form = qobject_cast<TClsNavDBForm *>(w);
        if (form) {
            form->WaitForLoader();
            ChooseAClientWithRows(form);
        }
        QHash<TField *, QStringList> kept;
        for (TCmTavinCustom *edit : lists) {
            const QString where = name + QLatin1Char('.') + edit->objectName();
            TField *field = edit->Field();
            if (!field) {
                findings << where + QStringLiteral(": bound to no field");
            } else if (field->ValueLines().isEmpty()) {
                findings << where + QStringLiteral(": a pick list of ") + field->FieldName() +
                                QStringLiteral(", to which its data set's table gives no lines");
            } else if (!kept.contains(field)) {
                kept.insert(field, field->ValueLines());
                QStringList changed;
                for (const QString &line : field->ValueLines())
                    changed << line + QStringLiteral(" (tabela)");
                field->SetValueLines(changed, field->ValueLineSeparator());
            }
        }
        TDataSet *ds = form ? form->ActiveDataSet() : nullptr;
        const bool alters = form && ds && ds->Active() && !ds->IsEmpty() && form->bbtModify->isVisible() &&
                            form->bbtModify->isEnabled();
        if (alters) {
            QApplication::setActiveWindow(form);
            QTest::mouseClick(form->bbtModify, Qt::LeftButton);
        }
        for (TCmTavinCustom *edit : lists) {
            TField *field = edit->Field();
            if (!field || !kept.contains(field))
                continue;
            QStringList shown, expected = field->ValueLines();
            QString how = QStringLiteral("its list");
            if (alters && ds->State() == dsEdit && edit->isVisible() && edit->isEnabled() && !edit->isReadOnly()) {
                how = QStringLiteral("dropped by Ctrl+Enter");
                QTest::mouseClick(edit, Qt::LeftButton);
                QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
                if (QListWidget *box = edit->TavinList()->ListBox())
                    for (int i = 0; i < box->count(); ++i)
                        shown << box->item(i)->text();
                QTest::keyClick(edit, Qt::Key_Escape);
            } else {
                // Not editable here: its list as the record left it, before the lines changed.
                shown = edit->TavinList()->Items;
                expected = kept.value(field);
            }
            if (shown != expected)
                findings << name + QLatin1Char('.') + edit->objectName() + QLatin1Char(' ') + how + QStringLiteral(": [") +
                                shown.join(QStringLiteral("; ")) + QStringLiteral("], the table's lines of ") +
                                field->FieldName() + QStringLiteral(": [") + expected.join(QStringLiteral("; ")) +
                                QLatin1Char(']');
        }
        if (alters && ds->State() != dsBrowse)
            ds->Cancel();
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            it.key()->SetValueLines(it.value(), it.key()->ValueLineSeparator());
    });
    EXPECT_EQ(findings.join(QLatin1Char('\n')).toStdString(), "");
    for (const char *expected : {"TfrmCadGrupoCAE", "TfrmCadGrupoISS", "TfrmCadImpostos", "TfrmCadFeriado",
                                 "TfrmCadEventoFolha", "TfrmCadCliente"})
        EXPECT_TRUE(judged.contains(QLatin1String(expected))) << expected << " in " << judged.join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace tarvix::test
