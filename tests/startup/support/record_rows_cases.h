#pragma once
// The register windows whose record carries rows in other tables (they declare them,
// TClsTavinDBForm::DeclaredRecordRows): for each, how a user types a record of its own, where its
// rows are stored and what its window shows of them, each row as "TABLE:ITEM[:STATE]". The tests
// walk the main menu and judge every window that declares record rows; one without an entry
// here fails them, so a new such window is judged as well. Also the way a user ticks the rows
// (every tickable line of every list or tree in the window, with clicks on the boxes), and the
// walk over the menu's windows both tables run (what the windows show meanwhile, noted).

#include <functional>
#include <map>
#include <string>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/simple/cm_list_view.h"
#include "forms/core/form.h"
#include "forms/nav/master_detail_form.h"
#include "forms/nav/nav_db_form.h"
#include "forms/validation/errors_form.h"
#include "framework/ui/orvmessage.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "registry/clientcfg/frm_cad_configuracao_cliente.h"
#include "registry/clientcfg/frm_cad_usuario_cliente.h"
#include "registry/processes/frm_cad_proc_script.h"
#include "registry/processes/frm_cad_tipo_processo.h"
#include "startup/mainwindow/main_menu.h"
#include "startup/support/office_menu_fixture.h"
#include "support/tick_box.h"
#include "support/full_length_office.h"
#include "support/typing.h"
#include "taxes/authgroups/frm_cad_grupo_autorizacao.h"

namespace tarvix::test {

// The other record, on screen before Novo, with every row (and, on a server, the record of the
// other workstation).
constexpr int kRecordRowsShown = 990;

struct RecordRowsWindow {
    // Another record with rows of every kind, stored before the window opens ("%1": its number).
    QStringList seed;
    // Types the window's record as a user does (`round` tells records apart); in a window that
    // only changes records, changes the record's rows as a user does.
    std::function<void(TClsNavDBForm *, int round)> type;
    // The stored rows of record "%1", one text column each.
    QString stored;
    // The rows the window shows.
    std::function<QStringList(TClsNavDBForm *)> shown;
    // The generator of the record's numbers (empty: the window adds no records).
    QString generator;
    // A window that adds no records: the record it changes (its master located as well), and
    // rows another workstation gives the same record meanwhile ("%1": its number).
    int record = 0;
    QStringList others;
    // How a user changes the rows after Alterar (unset: the lines' boxes clicked).
    std::function<void(TClsNavDBForm *)> change;
    // The rows are the ticks of the window's lists (not lines of their own whose boxes store
    // nothing): each tick given or taken off is a row the log names.
    bool ticked = false;
};

inline void TypeInto(QWidget *edit, const QString &text)
{
    QApplication::setActiveWindow(edit->window());
    // A click enters the field with its whole text selected (Ctrl+A is Cancelar in a register).
    QTest::mouseClick(edit, Qt::LeftButton);
    if (auto *line = qobject_cast<QLineEdit *>(edit))
        line->selectAll();
    TypeText(edit, text);
}

// "Adicionar..." in the process type's window and the item typed in the item window, its title
// at full length, then its Gravar.
inline void AddCheckListItem(TfrmCadTipoProcesso *form, const QString &title)
{
    const TModalShownHook previous = SetModalShownHook([&](TForm *w) {
        auto *item = qobject_cast<TfrmCadProcScript *>(w);
        ASSERT_NE(item, nullptr) << w->metaObject()->className();
        item->WaitForLoader();
        item->StartEditing();
        TypeInto(item->edtTitulo, title.leftJustified(128, QChar(u'Ç')));
        QApplication::setActiveWindow(item);
        QTest::mouseClick(item->bbtOk, Qt::LeftButton);
    });
    QApplication::setActiveWindow(form);
    QTest::mouseClick(form->CmButton1, Qt::LeftButton);
    SetModalShownHook(previous);
}

// The record rows' windows, by class name.
inline const std::map<QString, RecordRowsWindow> &RecordRowsWindows()
{
    static const std::map<QString, RecordRowsWindow> windows{
        {QStringLiteral("TfrmCadGrupoAutorizacao"),
         {{QStringLiteral("insert into GRUPO_AUT (ID, CODIGO, NOME) values (%1, 'OUTRO%1', 'Grupo da outra estação %1')"),
           QStringLiteral("insert into GRUPO_AUT_IMP (GRUPO_AUTID, IMPOSTOID) select %1, ID from IMPOSTO"),
           QStringLiteral("insert into GRUPO_AUT_USU (GRUPO_AUTID, USUARIOID) select %1, ID from USUARIO")},
          [](TClsNavDBForm *form, int round) {
              auto *f = static_cast<TfrmCadGrupoAutorizacao *>(form);
              TypeInto(f->edtCodigo, QStringLiteral("FISCAL%1").arg(round));
              TypeInto(f->edtNome, QStringLiteral("Departamento Fiscal e Tributário %1").arg(round));
          },
          QStringLiteral("select 'GRUPO_AUT_IMP:' || IMPOSTOID from GRUPO_AUT_IMP where GRUPO_AUTID = %1 union all "
                         "select 'GRUPO_AUT_USU:' || USUARIOID from GRUPO_AUT_USU where GRUPO_AUTID = %1"),
          [](TClsNavDBForm *form) {
              auto *f = static_cast<TfrmCadGrupoAutorizacao *>(form);
              QStringList rows;
              for (const auto &[list, table] : {std::pair{f->ListImposto, "GRUPO_AUT_IMP"}, {f->ListUsuario, "GRUPO_AUT_USU"}})
                  for (int i = 0; i < list->topLevelItemCount(); ++i)
                      if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
                          rows << QStringLiteral("%1:%2").arg(QLatin1String(table), list->topLevelItem(i)->text(0));
              return rows;
          },
          QStringLiteral("GEN_GRUPO_AUT_ID"),
          0,
          {},
          {},
          true}},
        {QStringLiteral("TfrmCadUsuarioCliente"),
         {{QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, SENHA, EMAIL, TUDO, DESATIVADO, "
                          "SMS_COD_PAIS_1) values (%1, (select min(ID) from CLIENTE), 'mostrado%1', 'x', "
                          "'mostrado%1@escritorio.com.br', 'N', 'F', '55')"),
           QStringLiteral("insert into TARVIX_USUARIO_ROTINA (TARVIX_USUARIOID, TARVIX_ROTINAID, STATUS) select %1, ID, "
                          "1 from TARVIX_ROTINA where ATIVO = 1")},
          [](TClsNavDBForm *form, int round) {
              auto *f = static_cast<TfrmCadUsuarioCliente *>(form);
              TypeInto(f->edtUsuario, QStringLiteral("joao.estacao%1").arg(round));
              TypeInto(f->edtSenha, QStringLiteral("s3nh@%1").arg(round));
              TypeInto(f->edtEmail, QStringLiteral("joao.estacao%1@escritorio.com.br").arg(round));
          },
          QStringLiteral("select 'ROTINA:' || TARVIX_ROTINAID || ':' || STATUS from TARVIX_USUARIO_ROTINA where "
                         "TARVIX_USUARIOID = %1 and STATUS <> 0"),
          [](TClsNavDBForm *form) {
              auto *f = static_cast<TfrmCadUsuarioCliente *>(form);
              QStringList rows;
              const std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *item) {
                  const TRightsNode *node = f->Tree().Node(item->data(0, Qt::UserRole).toString());
                  if (node && item->checkState(0) != Qt::Unchecked)
                      rows << QStringLiteral("ROTINA:%1:%2")
                                  .arg(node->RoutineId)
                                  .arg(item->checkState(0) == Qt::Checked ? 1 : 2);
                  for (int i = 0; i < item->childCount(); ++i)
                      walk(item->child(i));
              };
              for (int i = 0; i < f->VirtualTree->topLevelItemCount(); ++i)
                  walk(f->VirtualTree->topLevelItem(i));
              return rows;
          },
          QStringLiteral("GEN_TARVIX_USUARIO_ID"),
          0,
          {},
          {},
          true}},
        {QStringLiteral("TfrmCadTipoProcesso"),
         {{QStringLiteral("insert into PROC (ID, NOME) values (%1, 'Tipo da outra estação %1')"),
           QStringLiteral("insert into PROC_SCRIPT (PROCID, TITULO, PRIORIDADE, DESCRICAO_AUTOMATICO) values (%1, "
                          "'Contrato social da outra estação', 0, 'F')"),
           QStringLiteral("insert into PROC_SCRIPT (PROCID, TITULO, PRIORIDADE, DESCRICAO_AUTOMATICO) values (%1, "
                          "'Registro na junta da outra estação', 1, 'F')")},
          [](TClsNavDBForm *form, int round) {
              // Three items, none, then two.
              auto *f = static_cast<TfrmCadTipoProcesso *>(form);
              TypeInto(f->edtNome, QStringLiteral("Alteração contratual de sociedade limitada %1 ").arg(round).leftJustified(
                                       80, QChar(u'Ç')));
              for (int i = 1; i <= (round == 1 ? 3 : round == 2 ? 0 : 2); ++i)
                  AddCheckListItem(f, QStringLiteral("Etapa %1 do tipo %2 ").arg(i).arg(round));
          },
          QStringLiteral("select 'PROC_SCRIPT:' || TITULO || ':' || PRIORIDADE from PROC_SCRIPT where PROCID = %1"),
          [](TClsNavDBForm *form) {
              auto *f = static_cast<TfrmCadTipoProcesso *>(form);
              QStringList rows;
              for (int i = 0; i < f->CmListView->ItemCount(); ++i)
                  rows << QStringLiteral("PROC_SCRIPT:%1:%2").arg(f->CmListView->Item(i)->text(0)).arg(i);
              return rows;
          },
          QStringLiteral("GEN_PROC_ID"),
          0,
          {},
          [](TClsNavDBForm *form) {
              // An item added and moved up; the first one removed when there are three.
              auto *f = static_cast<TfrmCadTipoProcesso *>(form);
              AddCheckListItem(f, QStringLiteral("Etapa acrescentada ao alterar "));
              f->CmListView->setCurrentItem(f->CmListView->Item(f->CmListView->ItemCount() - 1));
              QTest::mouseClick(f->CmButton4, Qt::LeftButton);
              if (f->CmListView->ItemCount() >= 3) {
                  f->CmListView->setCurrentItem(f->CmListView->Item(0));
                  QTest::mouseClick(f->CmButton3, Qt::LeftButton);
              }
          }}},
        {QStringLiteral("TfrmCadConfiguracaoCliente"),
         {{QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, IMPORTAR_DADOS, UF, CIDADE) values (%1, "
                          "'OUTRO%1', 'Cliente da outra estação %1', '11444777000161', '1', 'SP', 'Campinas')"),
           QStringLiteral("insert into LOCAL (CLIENTEID, CODIGO, LOCAL, DESATIVADO) values (%1, '1', 'Matriz', 'N')"),
           QStringLiteral("insert into LOCAL (CLIENTEID, CODIGO, LOCAL, DESATIVADO) values (%1, '2', 'Filial', 'S')")},
          [](TClsNavDBForm *form, int round) {
              // A place typed at full length; deactivated on the second round; on the third the
              // first place of the list taken off.
              auto *f = static_cast<TfrmCadConfiguracaoCliente *>(form);
              TypeInto(f->edtCodigo, QString::number(7000000000LL + round));
              TypeInto(f->edtLocal, QStringLiteral("Canteiro de obras da Avenida Governador %1 ").arg(round).leftJustified(
                                        80, QChar(u'Ç')));
              QApplication::setActiveWindow(f);
              QTest::mouseClick(f->btnAdd, Qt::LeftButton);
              if (round == 2)
                  f->Desativar1->trigger();
              if (round == 3) {
                  f->LOCAL->First();
                  f->Excluir1->trigger();
              }
          },
          QStringLiteral("select 'LOCAL:' || CODIGO || ':' || LOCAL || ':' || DESATIVADO from LOCAL where CLIENTEID = %1"),
          [](TClsNavDBForm *form) {
              auto *f = static_cast<TfrmCadConfiguracaoCliente *>(form);
              QStringList rows;
              TDataSet *places = f->LOCAL;
              for (places->First(); !places->Eof(); places->Next())
                  rows << QStringLiteral("LOCAL:%1:%2:%3")
                              .arg(places->FieldByName(QStringLiteral("CODIGO"))->AsString(),
                                   places->FieldByName(QStringLiteral("LOCAL"))->AsString(),
                                   places->FieldByName(QStringLiteral("DESATIVADO"))->AsString());
              return rows;
          },
          QString(),
          FullLengthOffice::kClient,
          {QStringLiteral("insert into LOCAL (CLIENTEID, CODIGO, LOCAL, DESATIVADO) values (%1, '8000000001', "
                          "'Posto da outra estação', 'N')")}}},
    };
    return windows;
}

enum class TickMode { All, None, Mix };

inline const char *TickModeName(TickMode mode)
{
    return mode == TickMode::All ? "every line ticked" : mode == TickMode::None ? "no line ticked" : "a mix";
}

// Clicks the boxes of the lines without lines under them of every tickable list of the window,
// so that every line, none, or every other one is ticked.
inline void TickLines(QWidget *window, TickMode mode)
{
    int n = 0;
    for (QTreeWidget *list : window->findChildren<QTreeWidget *>()) {
        if (!list->isVisible() || !list->isEnabled())
            continue;
        QList<QTreeWidgetItem *> leaves;
        const std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *item) {
            if (item->childCount() == 0 && (item->flags() & Qt::ItemIsUserCheckable))
                leaves << item;
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i));
        };
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            walk(list->topLevelItem(i));
        for (QTreeWidgetItem *item : leaves) {
            const bool want = mode == TickMode::All || (mode == TickMode::Mix && n++ % 2 == 0);
            if ((item->checkState(0) == Qt::Checked) == want)
                continue;
            ClickTickBox(list, item);
        }
    }
}

// What the windows show while a table drives them: every message box and modal window, one line
// each. A question to give the typing up is answered No (the record goes on), any other question
// Yes, a modal window is closed.
class RecordRowsWitness {
public:
    RecordRowsWitness()
    {
        previousBoxes_ = SetMessageBoxResponder([this](const MessageBoxRequest &request) {
            shown_ << QStringLiteral("caixa \"%1: %2\"").arg(request.Caption, request.Text);
            if (request.Text.contains(QStringLiteral("cancelar")) || request.Text.contains(QStringLiteral("abandonar")))
                return BoxResult::No;
            return request.Buttons == BoxButtons::YesNo || request.Buttons == BoxButtons::YesNoCancel ? BoxResult::Yes
                                                                                                     : BoxResult::Ok;
        });
        previousModals_ = SetModalShownHook([this](TForm *form) {
            QString what = QStringLiteral("janela ") + form->objectName();
            if (auto *errors = qobject_cast<TClsErrorsForm *>(form))
                what += QStringLiteral(": ") + errors->Lines().join(QStringLiteral(" | "));
            shown_ << what;
            form->SetModalResult(mrCancel);
        });
    }
    ~RecordRowsWitness()
    {
        SetModalShownHook(previousModals_);
        SetMessageBoxResponder(previousBoxes_);
    }
    RecordRowsWitness(const RecordRowsWitness &) = delete;
    RecordRowsWitness &operator=(const RecordRowsWitness &) = delete;

    std::string Take() { return std::exchange(shown_, {}).join(QLatin1Char('\n')).toStdString(); }

private:
    QStringList shown_;
    MessageBoxResponder previousBoxes_;
    TModalShownHook previousModals_;
};

inline void ClickOn(QWidget *button)
{
    QApplication::setActiveWindow(button->window());
    QTest::mouseClick(button, Qt::LeftButton);
}

inline QStringList SortedRows(QStringList rows)
{
    rows.sort();
    return rows;
}

// The stored rows of record `id`, sorted, read by `query` (one text column each).
inline QStringList StoredRecordRows(const RecordRowsWindow &window, qint64 id,
                                    const std::function<QList<QVariantList>(const QString &)> &query)
{
    QStringList rows;
    for (const QVariantList &row : query(window.stored.arg(id)))
        rows << row.value(0).toString();
    return SortedRows(rows);
}

// Locates the record `id` (and, in a window over a master, the full-length office's client), as
// the user finds it on screen.
inline void ShowRecordWithRows(TClsNavDBForm *form, int id)
{
    if (auto *md = qobject_cast<TClsNavMasterDetailForm *>(form)) {
        ASSERT_TRUE(md->MasterDataSet()->Locate(QStringLiteral("ID"), FullLengthOffice::kClient));
    }
    ASSERT_TRUE(form->ActiveDataSet()->Locate(QStringLiteral("ID"), id));
    form->RecordChanged(); // the window's record timer, fired at once
}

// Opens every window of the main menu and hands each that declares record rows to `judge` with
// its case (one the table does not know fails), then closes it; every case of the table must be
// reached.
inline void JudgeEveryRecordRowsWindow(TfrmMainMenu *menu, RecordRowsWitness &witness,
                                       const std::function<void(TClsNavDBForm *, const RecordRowsWindow &)> &judge)
{
    QStringList judged;
    for (const auto &[path, item] : MainMenuItems(menu)) {
        if (OpensNoWindow(path) || !item->isEnabled())
            continue;
        ShowMenusAbove(item);
        item->trigger();
        QCoreApplication::processEvents();
        TForm *opened = menu->CurrentChild();
        auto *form = qobject_cast<TClsNavDBForm *>(opened);
        if (!form || !form->isVisible() || form->DeclaredRecordRows().isEmpty()) {
            witness.Take();
            if (opened && opened->isVisible())
                opened->Close();
            QCoreApplication::processEvents();
            witness.Take();
            continue;
        }
        const QString name = QString::fromLatin1(form->metaObject()->className()).section(QStringLiteral("::"), -1);
        SCOPED_TRACE(name.toStdString());
        const auto found = RecordRowsWindows().find(name);
        if (found == RecordRowsWindows().end()) {
            ADD_FAILURE() << "a window with record rows the table does not know: " << name.toStdString();
            form->Close();
            continue;
        }
        judged << name;
        form->WaitForLoader();
        EXPECT_EQ(witness.Take(), "") << "opening";
        judge(form, found->second);
        form->Close();
        QCoreApplication::processEvents();
        EXPECT_EQ(witness.Take(), "") << "closing";
    }
    for (const auto &[name, window] : RecordRowsWindows())
        EXPECT_TRUE(judged.contains(name)) << name.toStdString() << " judged: " << judged.join(' ').toStdString();
}

} // namespace tarvix::test
