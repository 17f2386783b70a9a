// Widgets that appear after a window first shows, and windows that are no forms of ours, get
// what a form's widgets get when it opens: an edit refuses a character the office database
// cannot store, a list's columns take the width of their texts and titles.
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "controls/common/field_note.h"
#include "controls/common/widget_cover.h"
#include "controls/edits/tavin_custom.h"
#include "platform/data/datasource.h"
#include "platform/data/memorydata.h"
#include "support/row_ink.h"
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

// A text longer than its edit shows its start while the user is elsewhere: put in by the
// program or by the record the edit shows, and after the user leaves the edit; while the user
// is in it the cursor stays where the user puts it.
TEST(WidgetCover, EditsShowTheStartOfALongTextWhileNotBeingEdited)
{
    InstallWidgetCover();
    const QString longName = QStringLiteral("ÁGUA MINERAL SÃO JOÃO DA BOA VISTA INDÚSTRIA E COMÉRCIO LTDA - EPP");
    TOrvMemoryData data;
    data.FieldDefs().Add("NOME", ftString, 80);
    data.Open();
    for (const QString &name : {longName, QStringLiteral("ÓTICA ") + longName}) {
        data.Append();
        data.FieldByName("NOME")->SetAsString(name);
        data.Post();
    }
    data.First();
    TDataSource source;
    source.SetDataSet(&data);
    TFormPtr<TPlainForm> form(CreateForm<TPlainForm>(nullptr));
    auto *plain = new QLineEdit(form.get());
    auto *bound = new TCmTavinEdit(form.get());
    bound->SetDataSource(&source);
    bound->SetDataField(QStringLiteral("NOME"));
    auto *other = new QLineEdit(form.get());
    for (QLineEdit *edit : {plain, static_cast<QLineEdit *>(bound), other}) {
        edit->setFixedWidth(120);
        form->layout()->addWidget(edit);
    }
    form->Show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The start shows: the cursor at the first character and drawn inside the box.
    const auto expectStart = [](QLineEdit *edit, const char *when) {
        SCOPED_TRACE(when);
        ASSERT_GT(edit->fontMetrics().horizontalAdvance(edit->text()), edit->width()) << "a text longer than its box";
        EXPECT_EQ(edit->cursorPosition(), 0);
        EXPECT_FALSE(edit->hasSelectedText());
    };
    QTest::mouseClick(other, Qt::LeftButton);
    plain->setText(longName);
    expectStart(plain, "a text put in by the program");
    expectStart(bound, "the record's text");
    data.Next();
    ASSERT_EQ(bound->text(), QStringLiteral("ÓTICA ") + longName);
    expectStart(bound, "the next record's text");
    // The user goes to the end of the text, then leaves by Tab and by a click elsewhere.
    for (QLineEdit *edit : {plain, static_cast<QLineEdit *>(bound)}) {
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_TRUE(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_End);
        EXPECT_EQ(edit->cursorPosition(), edit->text().size()) << "in the edit the cursor stays where it goes";
        QTest::keyClick(edit, Qt::Key_Tab);
        ASSERT_FALSE(edit->hasFocus());
        QCoreApplication::processEvents();
        expectStart(edit, "left by Tab");
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_End);
        QTest::mouseClick(other, Qt::LeftButton);
        QCoreApplication::processEvents();
        expectStart(edit, "left by a click elsewhere");
    }
    // Typed into while the window is not the active one (a test's keys): typed in order.
    other->clear();
    QTest::keyClicks(other, QStringLiteral("SÃO PAULO"));
    EXPECT_EQ(other->text(), QStringLiteral("SÃO PAULO"));
    form->Close();
}

// Every list's rows are as high as accented capitals need: a tree, a table and a list given no
// row height of their own draw "PÃO DE AÇÚCAR" and "IRMÃOS MÜLLER" whole.
TEST(WidgetCover, ListRowsShowAccentedCapitalsWhole)
{
    InstallWidgetCover();
    const QStringList names = {QStringLiteral("PÃO DE AÇÚCAR"), QStringLiteral("IRMÃOS MÜLLER"),
                               QStringLiteral("ÂNGELA ÉRICA ÍRIS ÓSCAR ÚRSULA"), QStringLiteral("JOÃO PAGUÇU GÜEGÜE")};
    TFormPtr<TPlainForm> form(CreateForm<TPlainForm>(nullptr));
    auto *tree = new QTreeWidget(form.get());
    tree->setColumnCount(1);
    auto *table = new QTableWidget(int(names.size()), 1, form.get());
    auto *list = new QListWidget(form.get());
    for (int row = 0; row < names.size(); ++row) {
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{names[row]}));
        table->setItem(row, 0, new QTableWidgetItem(names[row]));
        list->addItem(names[row]);
    }
    for (QWidget *view : {static_cast<QWidget *>(tree), static_cast<QWidget *>(table), static_cast<QWidget *>(list)})
        form->layout()->addWidget(view);
    form->resize(500, 600);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(tree), static_cast<QAbstractItemView *>(table),
                                    static_cast<QAbstractItemView *>(list)}) {
        SCOPED_TRACE(view->metaObject()->className());
        for (int row = 0; row < names.size(); ++row) {
            const QModelIndex index = view->model()->index(row, 0);
            EXPECT_EQ(test::InkBeyondRow(view, index), 0) << names[row].toStdString() << " in a row of "
                                                          << view->visualRect(index).height() << " px";
        }
    }
    form->Close();
}

} // namespace
} // namespace tarvix
