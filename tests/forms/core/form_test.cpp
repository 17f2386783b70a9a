// The form life cycle: construction steps in order on the finished object, destruction with
// owned windows after their owner, ShowModal driven by the hook, the classic close, key
// preview and the dialog-key stage, window messages.
#include <functional>

#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_memo.h"
#include "controls/labels/cm_loadable.h"
#include "forms/core/form.h"
#include "support/grid_titles.h"
#include "framework/ui/window_messages.h"
#include "framework/util/orvexception.h"
#include "platform/data/datasource.h"
#include "platform/data/memorydata.h"
#include "tests/forms/core/modal_script.h"

namespace tarvix {
namespace {

QStringList &Journal()
{
    static QStringList journal;
    return journal;
}

class LoadableEdit : public QLineEdit, public ICmLoadable {
public:
    using QLineEdit::QLineEdit;
    void Loaded() override { Journal() << QStringLiteral("control Loaded"); }
};

class TProbeForm : public TForm {
public:
    explicit TProbeForm(QWidget *owner, bool failInCreate = false) : TForm(owner), failInCreate_(failInCreate)
    {
        edit = new LoadableEdit(this);
        memo = new QPlainTextEdit(this);
        cancel = new TCmButton(this);
        cancel->SetCancel(true);
        QObject::connect(cancel, &QPushButton::clicked, [this] { Journal() << QStringLiteral("cancel clicked"); });
    }
    ~TProbeForm() override { Journal() << QStringLiteral("deleted ") + objectName(); }

    LoadableEdit *edit;
    QPlainTextEdit *memo;
    TCmButton *cancel;
    bool refuseClose = false;
    int failCloses = 0; // FormClose raises this many times
    TCloseAction closeAction = caHide;
    int consumeKey = 0;
    QString pressed;
    QList<int> messages;

protected:
    void Loaded() override
    {
        TForm::Loaded();
        Journal() << QStringLiteral("form Loaded");
    }
    void FormCreate() override
    {
        Journal() << QStringLiteral("FormCreate");
        if (failInCreate_)
            RaiseOrvError(QStringLiteral("falhou"));
    }
    void Constructed() override { Journal() << QStringLiteral("Constructed"); }
    void AfterConstruction() override { Journal() << QStringLiteral("AfterConstruction"); }
    void BeforeDestruction() override { Journal() << QStringLiteral("BeforeDestruction ") + objectName(); }
    void FormDestroy() override { Journal() << QStringLiteral("FormDestroy ") + objectName(); }
    void FormShow() override { Journal() << QStringLiteral("FormShow"); }
    void FormCloseQuery(bool &canClose) override { canClose = !refuseClose; }
    void FormClose(TCloseAction &action) override
    {
        Journal() << QStringLiteral("FormClose");
        if (failCloses > 0) {
            --failCloses;
            RaiseOrvError(QStringLiteral("A transação não está ativa."));
        }
        action = closeAction;
    }
    void KeyDown(int &key, Qt::KeyboardModifiers) override
    {
        if (key == consumeKey)
            key = 0;
    }
    void KeyPress(QChar &ch) override { pressed += ch; }
    bool WindowMessage(const TWindowMessageEvent &m) override
    {
        messages << m.Msg();
        return true;
    }

private:
    bool failInCreate_;
};

// A form holding a memo bound to a field of a record, as the registers' notes are.
class TMemoProbeForm : public TForm {
public:
    explicit TMemoProbeForm(QWidget *owner) : TForm(owner)
    {
        data = new TOrvMemoryData(this);
        data->FieldDefs().Add("OBS", ftString, 200);
        data->Open();
        data->Append();
        data->FieldByName("OBS")->SetAsString(QStringLiteral("antigo"));
        data->Post();
        source = new TDataSource(this);
        source->SetDataSet(data);
        memo = new TCmTavinMemo(this);
        memo->SetDataSource(source);
        memo->SetDataField(QStringLiteral("OBS"));
        edit = new QLineEdit(this);
        edit->move(0, 120);
        cancel = new TCmButton(this);
        cancel->move(0, 160);
        cancel->SetCancel(true);
        QObject::connect(cancel, &QPushButton::clicked, [] { Journal() << QStringLiteral("cancel clicked"); });
    }

    TOrvMemoryData *data;
    TDataSource *source;
    TCmTavinMemo *memo;
    QLineEdit *edit;
    TCmButton *cancel;
};

class FormCore : public ::testing::Test {
protected:
    void SetUp() override { Journal().clear(); }
};

TEST_F(FormCore, ConstructionStepsRunInOrderOnTheFinishedForm)
{
    TFormPtr<TProbeForm> form(CreateForm<TProbeForm>(nullptr));
    EXPECT_EQ(Journal(), QStringList({"control Loaded", "form Loaded", "FormCreate", "Constructed", "AfterConstruction"}));
    EXPECT_TRUE(form->Created());
    EXPECT_EQ(ParentForm(form->edit), form.get());
}

TEST_F(FormCore, AFailingCreationStepFreesTheFormAndRaises)
{
    EXPECT_THROW(CreateForm<TProbeForm>(nullptr, true), EOrvException);
    EXPECT_TRUE(Journal().last().startsWith(QStringLiteral("deleted")));
}

TEST_F(FormCore, FreeFormRunsTheDestructionStepsOwnerFirst)
{
    TProbeForm *owner = CreateForm<TProbeForm>(nullptr);
    owner->SetName(QStringLiteral("owner"));
    TProbeForm *owned = CreateForm<TProbeForm>(owner);
    owned->SetName(QStringLiteral("owned"));
    Journal().clear();
    FreeForm(owner);
    EXPECT_EQ(Journal(), QStringList({"BeforeDestruction owner", "FormDestroy owner", "BeforeDestruction owned",
                                      "FormDestroy owned", "deleted owner", "deleted owned"}));
}

// Once the destruction steps ran, the window's class is taken apart before its controls: what a
// control emits or filters while it goes must not reach the form's handlers.
TEST_F(FormCore, ControlsBeingTakenApartNoLongerReachTheForm)
{
    TProbeForm *form = CreateForm<TProbeForm>(nullptr);
    form->SetName(QStringLiteral("janela"));
    QObject::connect(form->edit, &QObject::destroyed, form, [] { Journal() << QStringLiteral("edit handler"); });
    QObject::connect(form->memo, &QObject::destroyed, form->memo,
                     [] { Journal() << QStringLiteral("memo's own handler"); });
    Journal().clear();
    FreeForm(form);
    EXPECT_EQ(Journal(), QStringList({"BeforeDestruction janela", "FormDestroy janela", "deleted janela",
                                      "memo's own handler"}));
}

TEST_F(FormCore, DeleteLaterRunsTheDestructionStepsFirst)
{
    TProbeForm *form = CreateForm<TProbeForm>(nullptr);
    form->SetName(QStringLiteral("adiada"));
    Journal().clear();
    form->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Journal(), QStringList({"BeforeDestruction adiada", "FormDestroy adiada", "deleted adiada"}));
}

TEST_F(FormCore, ShowModalReturnsTheResultSetByTheHookWithoutALoop)
{
    TFormPtr<TProbeForm> form(CreateForm<TProbeForm>(nullptr));
    auto *ok = new QPushButton(form.get());
    SetButtonModalResult(ok, mrOk);
    test::ScriptedModals modals;
    modals.Expect<TProbeForm>([&](TProbeForm *f) {
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(f->IsModal());
        ok->click();
    });
    Journal().clear();
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->IsModal());
    EXPECT_EQ(Journal(), QStringList({"FormShow", "FormClose"}));
    // A second time works the same: the modal state was left cleanly.
    modals.Expect<TProbeForm>([](TProbeForm *f) { f->Close(); });
    EXPECT_EQ(form->ShowModal(), mrCancel);
}

TEST_F(FormCore, ShowModalOnAVisibleFormRaises)
{
    TFormPtr<TProbeForm> form(CreateForm<TProbeForm>(nullptr));
    form->Show();
    EXPECT_THROW(form->ShowModal(), EOrvException);
}

TEST_F(FormCore, CloseAsksCloseQueryAndFollowsTheAction)
{
    QPointer<TProbeForm> form(CreateForm<TProbeForm>(nullptr));
    form->SetName(QStringLiteral("ProbeForm"));
    form->Show();
    form->refuseClose = true;
    form->close(); // the close box goes the same way
    EXPECT_TRUE(form->isVisible());
    form->refuseClose = false;
    form->closeAction = caNone;
    form->Close();
    EXPECT_TRUE(form->isVisible());
    form->closeAction = caHide;
    form->Close();
    EXPECT_FALSE(form->isVisible());
    form->Show();
    form->closeAction = caFree;
    form->Close();
    EXPECT_FALSE(form->isVisible());
    ASSERT_TRUE(form); // freed later, not under the caller
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form);
    EXPECT_TRUE(Journal().contains(QStringLiteral("FormDestroy ProbeForm")));
}

// A close whose handler raised (a commit on a dead connection) can be tried again, by Close and
// by the close box alike.
TEST_F(FormCore, ACloseThatFailedCanBeTriedAgain)
{
    TFormPtr<TProbeForm> form(CreateForm<TProbeForm>(nullptr));
    form->Show();
    form->failCloses = 1;
    EXPECT_THROW(form->Close(), EOrvException);
    EXPECT_TRUE(form->isVisible());
    form->Close();
    EXPECT_FALSE(form->isVisible());
    form->Show();
    form->failCloses = 1;
    EXPECT_THROW(form->Close(), EOrvException);
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Journal().count(QStringLiteral("FormClose")), 4);
}

TEST_F(FormCore, KeyPreviewSeesKeysBeforeTheControl)
{
    TFormPtr<TProbeForm> form(CreateForm<TProbeForm>(nullptr));
    form->Show();
    form->consumeKey = Qt::Key_A;
    QTest::keyClicks(form->edit, QStringLiteral("abc"));
    EXPECT_EQ(form->edit->text(), QStringLiteral("bc"));
    EXPECT_EQ(form->pressed, QStringLiteral("bc"));
    form->pressed.clear();
    QTest::keyClick(form->edit, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(form->edit, Qt::Key_Enter);
    EXPECT_EQ(form->pressed, QStringLiteral("\n\r"));
    form->SetKeyPreview(false);
    form->pressed.clear();
    QTest::keyClicks(form->edit, QStringLiteral("a"));
    EXPECT_EQ(form->pressed, QString());
    EXPECT_EQ(form->edit->text(), QStringLiteral("bca"));
}

TEST_F(FormCore, EscapeGoesToTheCancelButtonUnlessTheControlUsesIt)
{
    TFormPtr<TProbeForm> form(CreateForm<TProbeForm>(nullptr));
    form->Show();
    QTest::keyClick(form->edit, Qt::Key_Escape);
    EXPECT_EQ(Journal().count(QStringLiteral("cancel clicked")), 1);
    // A memo takes Enter as a line break and Tab as the way out; Escape is the window's.
    QTest::keyClick(form->memo, Qt::Key_Return);
    EXPECT_EQ(form->memo->toPlainText(), QStringLiteral("\n"));
    QTest::keyClick(form->memo, Qt::Key_Escape);
    EXPECT_EQ(Journal().count(QStringLiteral("cancel clicked")), 2);
}

// A memo bound to a field: the first Escape puts back the text the user changed, the next one
// (nothing left to put back) is the window's; Tab leaves the memo, no tab character typed.
TEST_F(FormCore, EscapeInAMemoRestoresItsTextFirstAndThenReachesTheWindow)
{
    TFormPtr<TMemoProbeForm> form(CreateForm<TMemoProbeForm>(nullptr));
    form->Show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->memo->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(form->memo, "novo");
    QTest::keyClick(form->memo, Qt::Key_Tab);
    EXPECT_TRUE(form->edit->hasFocus());
    EXPECT_EQ(form->memo->toPlainText(), QStringLiteral("antigonovo"));
    // The text left in the field comes back.
    form->memo->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(form->memo, "x");
    QTest::keyClick(form->memo, Qt::Key_Escape);
    EXPECT_EQ(form->memo->toPlainText(), QStringLiteral("antigonovo"));
    EXPECT_EQ(Journal().count(QStringLiteral("cancel clicked")), 0);
    QTest::keyClick(form->memo, Qt::Key_Escape);
    EXPECT_EQ(Journal().count(QStringLiteral("cancel clicked")), 1);
    EXPECT_EQ(form->memo->toPlainText(), QStringLiteral("antigonovo"));
}

// A box or dialog over a form keeps Enter and Escape: the form's preview, its cancel button
// and its default action never see them.
TEST_F(FormCore, KeysTypedInABoxOverTheFormStayInTheBox)
{
    TFormPtr<TProbeForm> form(CreateForm<TProbeForm>(nullptr));
    form->Show();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(int(key));
        form->pressed.clear();
        QMessageBox box(QMessageBox::Information, QStringLiteral("Dravemont"), QStringLiteral("Login Incorreto."),
                        QMessageBox::Ok, form.get());
        int answered = 0;
        QObject::connect(&box, &QDialog::finished, [&] { ++answered; });
        box.open();
        QTest::keyClick(&box, key);
        EXPECT_EQ(answered, 1);
        EXPECT_TRUE(form->pressed.isEmpty());
        EXPECT_EQ(Journal().count(QStringLiteral("cancel clicked")), 0);
    }
}

TEST_F(FormCore, WindowMessagesReachTheFormFoundByName)
{
    TFormPtr<TProbeForm> form(CreateForm<TProbeForm>(nullptr));
    form->SetName(QStringLiteral("frmProbe"));
    form->Show();
    TForm *found = FindFormByName(QStringLiteral("FRMPROBE"));
    ASSERT_EQ(found, form.get());
    PostWindowMessage(found, WindowMessage::User + 100, 1);
    QCoreApplication::sendPostedEvents(found);
    EXPECT_EQ(form->messages, QList<int>({WindowMessage::User + 100}));
    EXPECT_EQ(FindFormByName(QStringLiteral("frmNothing")), nullptr);
}

// A window with a list of three columns whose middle one is `middle` pixels wide; a stored
// size, when given, is restored as the window shows (as a kept placement is).
class TListForm : public TForm {
public:
    TListForm(QWidget *owner, int middle, QSize stored = {}) : TForm(owner), stored_(stored)
    {
        auto *layout = new QVBoxLayout(this);
        list = new QTreeWidget(this);
        list->setObjectName(QStringLiteral("list"));
        list->header()->setStretchLastSection(false);
        list->setHeaderLabels({QStringLiteral("Código"), QStringLiteral("Razão Social/Nome"), QStringLiteral("Cidade")});
        list->setColumnWidth(0, 80);
        list->setColumnWidth(1, middle);
        list->setColumnWidth(2, 120);
        layout->addWidget(list);
        resize(300, 200);
    }
    QTreeWidget *list;

protected:
    void FormShow() override
    {
        if (stored_.isValid())
            resize(stored_);
    }

private:
    QSize stored_;
};

// A window with one list whose rows the window replaces, as a register does with another
// record's items and a search with its next result.
class TRowsForm : public TForm {
public:
    explicit TRowsForm(QWidget *owner) : TForm(owner)
    {
        auto *layout = new QVBoxLayout(this);
        list = new QTreeWidget(this);
        list->setObjectName(QStringLiteral("list"));
        list->setHeaderLabels({QStringLiteral("Lista")});
        list->header()->setStretchLastSection(false);
        view = new QTreeView(this);
        view->setObjectName(QStringLiteral("view"));
        view->header()->setStretchLastSection(false);
        view->setModel(RowsModel(this, QStringLiteral("x")));
        layout->addWidget(list);
        layout->addWidget(view);
        resize(300, 300);
    }
    static QStandardItemModel *RowsModel(QObject *owner, const QString &text)
    {
        auto *model = new QStandardItemModel(0, 1, owner);
        model->setHorizontalHeaderLabels({QStringLiteral("Título")});
        for (int i = 0; i < 3; ++i)
            model->appendRow(new QStandardItem(text));
        return model;
    }
    QTreeWidget *list;
    QTreeView *view;
};

// The rows a window's list fills with while it opens widen the window to show them; rows that
// replace rows it showed (another record, another search) widen the column inside the list,
// and the window keeps its size and place however the rows are replaced.
TEST(FormGridFit, WindowKeepsItsSizeAndPlaceWhenItsListsShowOtherRows)
{
    const QString shortText = QStringLiteral("Conferir guia");
    const QString longText = QStringLiteral("CONFERÊNCIA DAS GUIAS DE RECOLHIMENTO DO ÚLTIMO TRIMESTRE ANTES DO ENVIO AO "
                                            "CLIENTE E ARQUIVAMENTO NA PASTA DO ESCRITÓRIO");
    const auto fill = [](QTreeWidget *list, const QString &text) {
        for (int i = 0; i < 3; ++i)
            list->addTopLevelItem(new QTreeWidgetItem({text}));
    };
    const struct {
        const char *how;
        std::function<void(TRowsForm *, const QString &)> replace;
    } cases[] = {
        {"list cleared and filled", [&](TRowsForm *f, const QString &t) { f->list->clear(); fill(f->list, t); }},
        {"items taken one by one",
         [&](TRowsForm *f, const QString &t) {
             while (f->list->topLevelItemCount() > 0)
                 delete f->list->takeTopLevelItem(0);
             fill(f->list, t);
         }},
        {"model rows removed and added",
         [](TRowsForm *f, const QString &t) {
             auto *model = static_cast<QStandardItemModel *>(f->view->model());
             model->removeRows(0, model->rowCount());
             for (int i = 0; i < 3; ++i)
                 model->appendRow(new QStandardItem(t));
         }},
        {"another model", [](TRowsForm *f, const QString &t) { f->view->setModel(TRowsForm::RowsModel(f, t)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        TFormPtr<TRowsForm> form(CreateForm<TRowsForm>(nullptr));
        form->Show();
        fill(form->list, shortText);
        QCoreApplication::processEvents();
        const QRect opened = form->geometry();
        c.replace(form.get(), longText);
        // Drawn as the screen draws them: a list finds a model given to it as it paints.
        form->list->viewport()->repaint();
        form->view->viewport()->repaint();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(form->geometry(), opened);
        const QTreeView *changed = QString::fromLatin1(c.how).startsWith(QLatin1String("model")) ||
                                           QString::fromLatin1(c.how).startsWith(QLatin1String("another"))
                                       ? form->view
                                       : form->list;
        EXPECT_GT(changed->header()->sectionSize(0), QFontMetrics(changed->font()).horizontalAdvance(longText));
    }
    // The first rows of a list shown empty do widen the window.
    TFormPtr<TRowsForm> form(CreateForm<TRowsForm>(nullptr));
    form->Show();
    const int empty = form->width();
    fill(form->list, longText);
    QCoreApplication::processEvents();
    EXPECT_GT(form->width(), empty);
    EXPECT_EQ(test::NarrowViews(form.get()), QStringList());
}

// The default size grows until every column shows, up to the screen's free width, and again
// when the columns widen later; a stored size and a size the user gave stay as they are.
TEST(FormGridFit, DefaultSizeGrowsToShowEveryColumnUpToTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    {
        TFormPtr<TListForm> form(CreateForm<TListForm>(nullptr, 300));
        form->Show();
        EXPECT_GT(form->width(), 300);
        EXPECT_EQ(test::NarrowViews(form.get()), QStringList());
        EXPECT_TRUE(area.contains(form->frameGeometry())) << form->frameGeometry().x() << " " << form->width();
        // The data opened later brings wider columns.
        form->list->setColumnWidth(1, 380);
        form->FitToGrids();
        EXPECT_EQ(test::NarrowViews(form.get()), QStringList());
        // The user made it narrower: it stays so.
        form->resize(350, 200);
        form->list->setColumnWidth(1, 400);
        form->FitToGrids();
        EXPECT_EQ(form->width(), 350);
    }
    {
        // Wider than the screen: as wide as the free area, the list scrolls.
        TFormPtr<TListForm> form(CreateForm<TListForm>(nullptr, area.width() + 200));
        form->Show();
        EXPECT_EQ(form->frameGeometry().width(), area.width());
        EXPECT_TRUE(area.contains(form->frameGeometry()));
    }
    {
        TFormPtr<TListForm> form(CreateForm<TListForm>(nullptr, 300, QSize(320, 240)));
        form->Show();
        EXPECT_EQ(form->size(), QSize(320, 240));
    }
}

} // namespace
} // namespace tarvix
