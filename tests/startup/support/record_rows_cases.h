#pragma once
// The register windows whose record carries rows in other tables (they declare them,
// TClsTavinDBForm::DeclaredRecordRows): for each, how a user types a record of its own, where its
// rows are stored and what its window shows of them, each row as "TABLE:ITEM[:STATE]". The tests
// walk the main menu and judge every window that declares record rows; one without an entry
// here fails them, so a new such window is judged as well. Also the way a user ticks the rows
// (every tickable line of every list or tree in the window, with clicks on the boxes).

#include <functional>
#include <map>

#include <QApplication>
#include <QLineEdit>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>

#include "controls/edits/tavin_custom.h"
#include "controls/simple/cm_list_view.h"
#include "forms/nav/nav_db_form.h"
#include "registry/clientcfg/frm_cad_usuario_cliente.h"
#include "support/typing.h"
#include "taxes/authgroups/frm_cad_grupo_autorizacao.h"

namespace tarvix::test {

// The other record, on screen before Novo, with every row (and, on a server, the record of the
// other workstation).
constexpr int kRecordRowsShown = 990;

struct RecordRowsWindow {
    // Another record with rows of every kind, stored before the window opens ("%1": its number).
    QStringList seed;
    // Types the window's record as a user does (`round` tells records apart).
    std::function<void(TClsNavDBForm *, int round)> type;
    // The stored rows of record "%1", one text column each.
    QString stored;
    // The rows the window shows.
    std::function<QStringList(TClsNavDBForm *)> shown;
    // The generator of the record's numbers.
    QString generator;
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
          QStringLiteral("GEN_GRUPO_AUT_ID")}},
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
          QStringLiteral("GEN_TARVIX_USUARIO_ID")}},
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
            list->scrollToItem(item);
            QStyleOptionViewItem option;
            option.initFrom(list->viewport());
            option.rect = list->visualItemRect(item);
            option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
            const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
        }
    }
}

} // namespace tarvix::test
