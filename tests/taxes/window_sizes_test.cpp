// The tax windows opened as the main menu opens them, at their default size: every grid shows
// all its columns (unless the window already takes the screen's whole free width) and the
// client's name is not cut.
#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>
#include <gtest/gtest.h>

#include "controls/grid/cm_dbgrid.h"
#include "forms/data/tavin_db_form.h"
#include "forms/menu/feature_windows.h"
#include "framework/data/cm_sql_globals.h"
#include "registry/core/upload_queue.h"
#include "support/grid_titles.h"
#include "support/recording_queue.h"
#include "taxes/taxes_windows.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix {
namespace {

class TaxWindowSizes : public test::RegistryModulesTest {
protected:
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        SetCurrentUploadQueue(&queue_);
        module_->CmSQLGlobals()->SetIsSupervisor(true);
        RegisterTaxesWindows();
    }
    void TearDown() override
    {
        SetCurrentUploadQueue(nullptr);
        RegistryModulesTest::TearDown();
    }
    // As the menu does: the main window owns it, it is a window of its own, shown modeless.
    TForm *OpenAsTheMenuDoes(const QString &className, QWidget *mainWindow)
    {
        const TFormClass cls = FeatureWindowClass(className);
        if (!cls)
            return nullptr;
        TForm *form = cls.Create(mainWindow);
        form->setWindowFlag(Qt::Window, true);
        form->Show();
        if (auto *data = qobject_cast<TClsTavinDBForm *>(form))
            data->WaitForLoader();
        QCoreApplication::processEvents();
        return form;
    }
    test::RecordingQueue queue_;
};

TEST_F(TaxWindowSizes, DefaultSizesShowEveryColumnAndTheClientName)
{
    // A client with a long name and a due-date group with a long description.
    const QString nome = QStringLiteral("Comércio de Materiais Elétricos Andrade Ltda");
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (501, 'ALFA', '%1', '1')").arg(nome),
          QStringLiteral("insert into GRUPO_CAE (CODIGO_GRUPO_CAE, DESCRICAO, DIA_VENCIMENTO, MES_VENCIMENTO, "
                         "DIA_UTIL) values (7, 'Comércio varejista de materiais de construção em geral', 10, 1, 1)"),
          QStringLiteral("insert into GRUPO_ISS (CODIGO_GRUPO_ISS, DESCRICAO, DIA_VENCIMENTO, MES_VENCIMENTO, "
                         "DIA_UTIL) values (8, 'Serviços de contabilidade, auditoria e consultoria fiscal', 15, 1, 1)")});
    QWidget mainWindow;
    mainWindow.resize(640, 480);
    mainWindow.show();
    const QRect area = mainWindow.screen()->availableGeometry();
    struct Case {
        const char *window;
        const char *nameColumn;  // the grid column that shows the client's name, if any
    };
    const Case cases[] = {
        {"TfrmCadImpostoCliente", nullptr},
        {"TfrmVencimentoCAE", nullptr},
        {"TfrmVencimentoISS", nullptr},
        {"TfrmLancarImpostos", nullptr},
        {"TfrmAutorizarImpostosImportados", nullptr},
        {"TfrmSelImpostoRastreadorNovo", "Razão Social/Nome"},
        {"TfrmPesquisaProtocolo", "Empresa"},
        {"TfrmManutencaoProtocoloNovo", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        QPointer<TForm> form = OpenAsTheMenuDoes(QLatin1String(c.window), &mainWindow);
        ASSERT_TRUE(form);
        EXPECT_TRUE(area.contains(form->frameGeometry()))
            << form->frameGeometry().width() << "x" << form->frameGeometry().height();
        // Every column shows, unless the columns are wider than the whole screen.
        if (form->frameGeometry().width() < area.width()) {
            EXPECT_EQ(test::NarrowViews(form), QStringList());
        }
        for (const QScrollArea *scroll : form->findChildren<QScrollArea *>()) {
            if (scroll->isVisible() && scroll->widgetResizable()) {
                EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "panels cut";
            }
        }
        if (c.nameColumn) {
            bool found = false;
            for (QAbstractItemView *view : form->findChildren<QAbstractItemView *>()) {
                const QAbstractItemModel *model = view->model();
                if (!view->isVisible() || !model || qobject_cast<QHeaderView *>(view))
                    continue;
                for (int i = 0; i < model->columnCount(); ++i) {
                    if (model->headerData(i, Qt::Horizontal).toString() != QString::fromUtf8(c.nameColumn))
                        continue;
                    found = true;
                    const auto *tree = qobject_cast<QTreeView *>(view);
                    const auto *table = qobject_cast<QTableView *>(view);
                    const int column = tree ? tree->columnWidth(i) : table ? table->columnWidth(i) : 0;
                    const QFontMetrics metrics(view->font());
                    EXPECT_GE(column, metrics.horizontalAdvance(nome) + 8) << c.nameColumn;
                    EXPECT_GE(column, metrics.horizontalAdvance(QString::fromUtf8(c.nameColumn)) + 8) << c.nameColumn;
                }
            }
            EXPECT_TRUE(found) << c.nameColumn;
        }
        form->Close();
        if (form)
            FreeForm(form.data());
    }
}

TEST_F(TaxWindowSizes, ProtocolSearchShowsEveryColumnOnA1280PixelScreen)
{
    QWidget mainWindow;
    mainWindow.show();
    const TFormClass cls = FeatureWindowClass(QStringLiteral("TfrmPesquisaProtocolo"));
    ASSERT_TRUE(cls);
    QPointer<TForm> form = cls.Create(&mainWindow);
    // The width it opens with where the screen allows; the test's screen is narrower.
    const QSize wanted = form->size();
    EXPECT_LE(wanted.width(), 1280 - 16);  // room for the window's frame
    form->setWindowFlag(Qt::Window, true);
    form->Show();
    QCoreApplication::processEvents();
    // What the window spends beside the grid's columns (margins, frame, scroll bar) at the size
    // it got here; at the width it asks for, the columns fit with that beside them.
    auto *grid = form->findChild<QTreeView *>(QStringLiteral("Grid"));
    ASSERT_TRUE(grid);
    const int beside = form->width() - grid->viewport()->width();
    int columns = 0;
    for (int i = 0; i < grid->header()->count() - 1; ++i)
        columns += grid->header()->sectionSize(i);
    EXPECT_LE(columns + grid->header()->minimumSectionSize() + beside, wanted.width());
    form->Close();
    if (form)
        FreeForm(form.data());
}

} // namespace
} // namespace tarvix
