// Widgets that appear after a window first shows, and windows that are no forms of ours, get
// what a form's widgets get when it opens: an edit refuses a character the office database
// cannot store, a list's columns take the width of their texts and titles.
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "controls/common/field_note.h"
#include "controls/common/widget_cover.h"
#include "forms/core/form.h"

namespace tarvix {
namespace {

const QString kLongName = QStringLiteral("Clínica Odontológica Sorriso Saudável Ltda - EPP");

class TPlainForm : public TForm {
public:
    explicit TPlainForm(QWidget *owner) : TForm(owner)
    {
        new QVBoxLayout(this);
        resize(240, 160);
    }
};

QStandardItemModel *NamesModel(QObject *parent)
{
    auto *model = new QStandardItemModel(0, 2, parent);
    model->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Razão Social")});
    model->appendRow({new QStandardItem(QStringLiteral("00000001")), new QStandardItem(kLongName)});
    return model;
}

QTableView *NarrowTable(QWidget *parent)
{
    auto *table = new QTableView(parent);
    table->horizontalHeader()->setStretchLastSection(false);
    table->horizontalHeader()->setDefaultSectionSize(40);
    return table;
}

// Clicks into the edit and types "A╬B": the middle key is refused, with its note.
void ExpectRefusesUnstorable(QLineEdit *edit)
{
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->isVisible(); }));
    QApplication::setActiveWindow(edit->window());
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); }));
    QTest::keyClick(edit, 'A');
    // A key with no code of its own comes as its character, as the platform sends it.
    const QString box = QStringLiteral("╬");
    QKeyEvent press(QEvent::KeyPress, box[0].unicode(), Qt::NoModifier, box);
    QApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, box[0].unicode(), Qt::NoModifier, box);
    QApplication::sendEvent(edit, &release);
    QTest::keyClick(edit, 'B');
    EXPECT_EQ(edit->text(), QStringLiteral("AB")) << edit->text().toStdString();
    EXPECT_EQ(VisibleFieldNote(edit), QStringLiteral("O caractere \"╬\" não pode ser gravado no banco de dados."));
}

// The name's column shows the 50-character name whole, and each title whole.
void ExpectFitted(QAbstractItemView *view, QHeaderView *header)
{
    ASSERT_NE(view->model(), nullptr);
    const int need = view->fontMetrics().horizontalAdvance(kLongName);
    EXPECT_TRUE(QTest::qWaitFor([&] { return header->sectionSize(1) >= need; }))
        << header->sectionSize(1) << " < " << need;
    for (int i = 0; i < header->count(); ++i)
        EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i)) << i;
}

TEST(WidgetCover, WidgetsAppearingLaterOrOutsideFormsRefuseUnstorableTextAndFitTheirColumns)
{
    InstallWidgetCover(); // as the program's start does
    {
        SCOPED_TRACE("an edit and a list added to a shown form");
        TFormPtr<TPlainForm> form(CreateForm<TPlainForm>(nullptr));
        form->Show();
        auto *edit = new QLineEdit(form.get());
        QTableView *table = NarrowTable(form.get());
        table->setModel(NamesModel(table));
        form->layout()->addWidget(edit);
        form->layout()->addWidget(table);
        ExpectRefusesUnstorable(edit);
        ExpectFitted(table, table->horizontalHeader());
    }
    {
        SCOPED_TRACE("a model set on a shown form's list");
        TFormPtr<TPlainForm> form(CreateForm<TPlainForm>(nullptr));
        auto *tree = new QTreeView(form.get());
        tree->header()->setStretchLastSection(false);
        tree->header()->setDefaultSectionSize(40);
        tree->setModel(new QStandardItemModel(tree));
        form->layout()->addWidget(tree);
        form->Show();
        tree->setModel(NamesModel(tree));
        ExpectFitted(tree, tree->header());
    }
    {
        SCOPED_TRACE("a dialog that is no form");
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *edit = new QLineEdit(&dialog);
        QTableView *table = NarrowTable(&dialog);
        layout->addWidget(edit);
        layout->addWidget(table);
        dialog.show();
        table->setModel(NamesModel(table));
        ExpectRefusesUnstorable(edit);
        ExpectFitted(table, table->horizontalHeader());
    }
    {
        SCOPED_TRACE("an input box");
        QInputDialog box;
        box.setLabelText(QStringLiteral("Digite o número da Empresa ( Exemplo: 00 )"));
        box.show();
        ExpectRefusesUnstorable(box.findChild<QLineEdit *>());
    }
}

} // namespace
} // namespace tarvix
