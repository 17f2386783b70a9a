// The lists of the program's windows show their columns under the titles the office knows them
// by, in their order: each window opened as the user opens it (through the main menu, or by its
// caller for the dialogs a window opens), on an office whose texts fill their columns. Every
// window the menu opens and every other window the program makes is covered: judged by a row of
// the table, or opened and found to show no list, or left out by name with the test whose table
// judges its lists (the tax registers, Grupo CAE/ISS, Conferência de Impostos, Impostos Clientes,
// Pesquisar e-Protocolos, the process check lists, the register upload's progress grid, the
// payroll registers). A row holds the titles the office knows the list by, whatever the program
// shows.

#include <functional>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QHeaderView>
#include <QTableWidget>
#include <QTreeWidget>

#include <QTest>

#include <gtest/gtest.h>

#include "forms/core/form.h"
#include "portal/files/frm_anexos.h"
#include "portal/invoices/frm_envio_lote_fatura.h"
#include "portal/manyclients/frm_arquivo_empresas.h"
#include "portal/queue/upload_center.h"
#include "registry/clientcfg/frm_cad_usuario_cliente.h"
#include "registry/core/upload_queue.h"
#include "startup/support/office_menu_fixture.h"
#include "support/full_length_office.h"
#include "support/grid_titles.h"
#include "taxes/eprotocol/frm_cancelar_protocolo.h"
#include "taxes/eprotocol/frm_manutencao_protocolo_novo.h"
#include "taxes/eprotocol/upload_list.h"
#include "taxes/manual/frm_lancar_impostos.h"

namespace tarvix::test {
namespace {

// The titles of the shown columns of a list, a grid or a header of titled sections, in the order
// they are shown.
QStringList ColumnTitlesOf(const QObject *list)
{
    QStringList titles;
    if (auto *header = qobject_cast<const QHeaderView *>(list)) {
        for (int visual = 0; header->model() && visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!header->isSectionHidden(logical))
                titles << header->model()->headerData(logical, header->orientation(), Qt::DisplayRole).toString();
        }
        return titles;
    }
    if (auto *view = qobject_cast<const QAbstractItemView *>(list))
        return ShownColumnTitles(view);
    return titles;
}

// The window's class name without its namespace, as the menu names it.
QString MenuClassName(const QObject *window)
{
    return QString::fromLatin1(window->metaObject()->className()).section(QStringLiteral("::"), -1);
}

// A list of a window, found by its name or by the window's member that holds it.
using TColumnListOf = std::function<QObject *(QWidget *)>;

TColumnListOf ListNamed(const char *name)
{
    return [name](QWidget *w) { return w->findChild<QObject *>(QLatin1String(name)); };
}

template <class W, class L> TColumnListOf ListMember(L *W::*member)
{
    return [member](QWidget *w) -> QObject * {
        auto *window = qobject_cast<W *>(w);
        return window ? window->*member : nullptr;
    };
}

struct ColumnListTitles {
    const char *name; // how the failure names it
    TColumnListOf list;
    QStringList titles;
};

class WindowColumnsTest : public OfficeMenuTest {
protected:
    void SetUp() override
    {
        OfficeMenuTest::SetUp();
        office_ = SeedFullLengthOffice(dbPath_);
        ShowMainMenu();
    }

    // "window list: titles" of every list whose shown titles differ from those expected.
    static QStringList Differences(QWidget *window, const QList<ColumnListTitles> &lists)
    {
        QStringList found;
        for (const ColumnListTitles &l : lists) {
            const QObject *list = l.list(window);
            const QStringList shown = list ? ColumnTitlesOf(list) : QStringList{QStringLiteral("(no list)")};
            if (shown != l.titles)
                found << QStringLiteral("%1 %2: [%3] instead of [%4]")
                             .arg(QString::fromLatin1(window->metaObject()->className()), QString::fromLatin1(l.name),
                                  shown.join(QStringLiteral("|")), l.titles.join(QStringLiteral("|")));
        }
        return found;
    }

    FullLengthOffice office_;
};

TEST_F(WindowColumnsTest, EveryWindowsListsShowTheirColumnsTitledAndInOrder)
{
    struct MenuCase {
        const char *path;
        const char *window;
        QList<ColumnListTitles> lists;
        std::function<void(QWidget *)> before = {}; // what the user does before reading the titles
    };
    const auto tickImported = [](QWidget *w) {
        auto *box = qobject_cast<TfrmLancarImpostos *>(w)->chbVisualizarImpostos;
        if (!box->isChecked())
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        ASSERT_TRUE(box->isChecked());
    };
    const MenuCase menu[] = {
        {"Cadastros/Configuração Clientes/Importação...",
         "TfrmCadConfiguracaoCliente",
         {{"dbgLocal", ListNamed("dbgLocal"), {"Código", "Local", "Desativado"}},
          {"dbgDocumentos", ListNamed("dbgDocumentos"), {"Tipo", "Documento"}}}},
        {"Cadastros/Configuração Clientes/Eventos...",
         "TfrmCadEventoCliente",
         {{"ListEvento", ListNamed("ListEvento"), {"", "Código", "Evento", "Tipo", "Cód. Exportação"}}}},
        {"Cadastros/Configuração Clientes/Usuários...",
         "TfrmCadUsuarioCliente",
         {{"gridActiveDataSet", ListNamed("gridActiveDataSet"),
           {" ", "Usuário", "Email", "Celular 1", "Celular 2", "Situação"}},
          {"VirtualTree", ListMember(&TfrmCadUsuarioCliente::VirtualTree), {"Permissões no portal"}}}},
        {"Cadastros/Feriado...",
         "TfrmCadFeriado",
         {{"GridActiveDataSet", ListNamed("GridActiveDataSet"), {"Data", "Descrição", "Tipo Feriado"}},
          {"gridFixos", ListNamed("gridFixos"), {"Data", "Feriados Fixos"}}}},
        {"Impostos/Impostos Importados ( Autorizar Publicação Web )...",
         "TfrmAutorizarImpostosImportados",
         {{"ListImposto", ListNamed("ListImposto"),
           {"", "Código", "Imposto", "Cód. Receita", "Vencimento", "Valor", "e-Protocolo", "Observação"}}}},
        {"Impostos/Lançar Impostos para Publicação Web ( Manualmente )...",
         "TfrmLancarImpostos",
         {{"Grid", ListNamed("Grid"), {"Cód.", "Imposto", "Vencimento", "Valor", "Cód. Receita", "e-Protocolo"}}}},
        // Showing the imported taxes too, the grid tells each row's origin.
        {"Impostos/Lançar Impostos para Publicação Web ( Manualmente )...",
         "TfrmLancarImpostos",
         {{"Grid", ListNamed("Grid"),
           {"Cód.", "Imposto", "Vencimento", "Valor", "Cód. Receita", "e-Protocolo", "Origem"}}},
         tickImported},
        {"Impostos/Geração Protocolo Eletrônico...",
         "TfrmManutencaoProtocoloNovo",
         {{"VirtualTree", ListNamed("VirtualTree"), {"Imposto", "Vencimento", "Valor", "Origem"}},
          {"ListUpload", ListMember(&TfrmManutencaoProtocoloNovo::ListUpload),
           {"Protocolo Nº", "Código", "Razão Social / Nome", "Progresso Upload"}}}},
        {"ZO Zerure/Apontamento Folha...",
         "TfrmExportarApontamento",
         {{"ListApontamento", ListNamed("ListApontamento"),
           {"", "Código", "Razão Social/Nome", "Qtd. Func.", "Apontados", "Prazo", "Status", "Enviado em",
            "Através do IP"}}}},
        {"Arquivos/Gerenciador Arquivos...",
         "TfrmAnexos",
         {{"FolderFilesListView", ListMember(&TfrmAnexos::FolderFilesListView),
           {"Descrição", "Publicado", "Expiração", "Tamanho", "Visualizado por", "Visualizado em", "Notificado em"}}}},
        {"Arquivos/Enviar um arquivo para várias empresas...",
         "TfrmArquivoEmpresas",
         {{"Grid", ListMember(&TfrmArquivoEmpresas::Grid), {"Publicação", "Clientes", "Descrição", "Pasta", "Expira em"}},
          {"hdrUpload", ListNamed("hdrUpload"), {"Clientes", "Arquivo", "Tamanho", "Progresso Upload"}}}},
        {"Processos/Gerenciador Processos...",
         "TfrmProcessos",
         {{"CmDBGrid1", ListNamed("CmDBGrid1"), {" ", "Núm.", "Iníc./Térm.", "Cliente/Tipo Processo"}},
          {"CmDBGrid2", ListNamed("CmDBGrid2"), {"Web", "Data", "Descrição", "Tipo Andamento", "Usuário"}}}},
        {"Ferramentas/Enviar Dados para Servidor Web/Movimento...",
         "TfrmExportarMovimentoFila",
         {{"ListEmpresas", ListNamed("ListEmpresas"), {"", "Protocolo Nº", "Código", "Razão Social / Nome"}}}},
        {"Ferramentas/Enviar Dados para Servidor Web/Funcionário...",
         "TfrmExportarFuncionarioFila",
         {{"ListEmpresas", ListNamed("ListEmpresas"), {"", "Código", "Razão Social / Nome", "Quant. Func."}},
          {"hdrUpload", ListNamed("hdrUpload"), {"Código", "Razão Social / Nome", "Progresso Upload"}}}},
        {"Ferramentas/Importar Dados/Cadastro Clientes...",
         "TfrmImportarCliente",
         {{"DBCtrlGrid1", ListNamed("DBCtrlGrid1"), {"Código", "Nome"}}}},
        {"Ferramentas/Importar Dados/Funcionário (SEFIP/DIMEP/ALTERDATA)...",
         "TfrmImportaSEFIP",
         {{"ListClientes", ListNamed("ListClientes"),
           {"", "Código", "Razão Social/Nome", "Documento", "Quant. Func.", "Caminho do arquivo SEFIP.RE"}}}},
        {"Ferramentas/Log Usuário...",
         "TClsReportUserLog",
         {{"CmDBGrid1", ListNamed("CmDBGrid1"), {"Usuário", "Nome"}},
          {"CmDBGrid2", ListNamed("CmDBGrid2"), {"Tela ou Rotina"}}}},
        // The description is read whole in the memo beside the list, not in a column.
        {"Ajuda/Informações sobre atualizações...",
         "TfrmInfoUpdate",
         {{"CmDBGrid", ListNamed("CmDBGrid"), {"Produto", "Data", "Tipo Atualização", "Módulo", "Título"}}}},
    };
    QStringList differences, judged;
    for (const MenuCase &c : menu) {
        judged << QString::fromLatin1(c.window);
        SCOPED_TRACE(c.path);
        bool seen = false;
        InspectWindowsOpenedBy(
            [&] {
                QAction *item = window_->Item(QString::fromUtf8(c.path));
                ASSERT_NE(item, nullptr);
                ShowMenusAbove(item);
                item->trigger();
            },
            [&](QWidget *w) {
                if (QString::fromLatin1(w->metaObject()->className()).section(QStringLiteral("::"), -1) !=
                    QLatin1String(c.window))
                    return;
                seen = true;
                if (c.before)
                    c.before(w);
                QApplication::processEvents();
                differences << Differences(w, c.lists);
            });
        EXPECT_TRUE(seen) << c.window;
        if (TForm *child = window_->CurrentChild(); child && child->isVisible())
            child->Close();
    }

    // The dialogs other windows open by themselves: every window class the program makes that the
    // menu does not open, made as its caller makes it and shown; each shows no list with column
    // titles, or its lists are judged by a row here, or it is left out below with the reason.
    const QHash<QString, QList<ColumnListTitles>> dialogs{
        {QStringLiteral("TfrmCadUsuariosEmpresas"),
         {{"ListEmpresas", ListNamed("ListEmpresas"), {"", "Código", "CNPJ/CPF", "Razão Social/Nome"}}}},
        {QStringLiteral("TfrmEnvioLoteFatura"),
         {{"ListFatura", ListMember(&TfrmEnvioLoteFatura::ListFatura),
           {"", "Código", "Cliente", "Fatura No.", "Vencimento", "Emitido por", "Data/Hora"}}}},
        {QStringLiteral("TfrmVisualizarLoteFatura"),
         {{"CmListView", ListNamed("CmListView"),
           {"Cód. Cliente", "Nome", "Descrição", "Data", "Data Expiração", "Tamanho", "Visualizado por",
            "Visualizado em", "Notificado em"}}}},
        {QStringLiteral("TfrmArquivoEmpresasSeleciona"),
         {{"List", ListMember(&TfrmArquivoEmpresasSeleciona::List), {"", "Código", "CNPJ/CPF", "Razão Social/Nome"}}}},
        {QStringLiteral("TfrmProtocolosGerados"),
         {{"GridProtocolos", ListNamed("GridProtocolos"), {"e-Protocolo", "Emissão", "Código", "Nome"}}}},
        {QStringLiteral("TfrmProtocoloDetalhe"),
         {{"GridImpostos", ListNamed("GridImpostos"),
           {" ", "Imposto/Criado ou autorizado por", "Perio. Apur./Vencimento", "Valor/Origem"}},
          // One panel per portal user, drawn across the list by its first column.
          {"ListUsuarios", ListNamed("ListUsuarios"), {"Permitido"}}}},
        {QStringLiteral("TfrmCancelarProtocolo"),
         {{"ListUpload", ListMember(&TfrmCancelarProtocolo::ListUpload),
           {"Protocolo Nº", "Código", "Razão Social / Nome", "Progresso Upload"}}}},
        {QStringLiteral("TfrmPdftkUtils"),
         {{"ListFiles", ListNamed("ListFiles"), {"", "Nome Arquivo", "Tamanho"}}}},
        {QStringLiteral("TfrmContrato106"),
         {{"ListFatura", ListNamed("ListFatura"),
           {"", "Documento", "Razão Social", "DARF", "Periodo Apu.", "Vencimento", "Valor Total", "Referência",
            "Obs:"}}}},
        {QStringLiteral("TfrmCadGrupoAutorizacao"),
         {{"ListImposto", ListNamed("ListImposto"), {"Código", "Imposto"}},
          {"ListUsuario", ListNamed("ListUsuario"), {"", "Usuário", "Nome"}}}},
        {QStringLiteral("TfrmHistoricoProtocoloCancelado"),
         {{"GridCancelados", ListNamed("GridCancelados"),
           {" ", "Imposto/Cancelado Por", "Referência/Vencimento", "Valor/Origem"}}}},
        // One row per traced statement, under the time it ran.
        {QStringLiteral("TClsSQLMonitorForm"), {{"EventListView", ListNamed("EventListView"), {"Hora"}}}},
        {QStringLiteral("TClsControlVersion"),
         {{"CmListView", ListNamed("CmListView"), {"Nome Computador", "IP", "Nome Aplicativo"}}}},
    };
    // Central Upload, the office's one upload queue.
    auto *center = dynamic_cast<TfrmUploadCenter *>(&UploadQueue());
    ASSERT_NE(center, nullptr);
    const QStringList centerTitles = ColumnTitlesOf(center->Grid());
    EXPECT_EQ(centerTitles, (QStringList{"Envio", "Detalhe", "Progresso", "Situação"}));

    EXPECT_EQ(differences.join(QLatin1Char('\n')).toStdString(), "");

    // Every other window the menu opens, opened as the user opens it, and every other window the
    // program makes (a dialog a window opens by itself), made as its caller makes it: its lists are
    // judged by its row above, or it shows no list with column titles, or it is left out here with
    // the reason.
    const QHash<QString, QString> leftOut{
        {QStringLiteral("TfrmCadGrupoCAE"), QStringLiteral("Grupo CAE's lists: tax_windows_test")},
        {QStringLiteral("TfrmCadGrupoISS"), QStringLiteral("Grupo ISS's lists: tax_windows_test")},
        {QStringLiteral("TfrmVencimentoCAE"), QStringLiteral("the due dates' lists: tax_windows_test")},
        {QStringLiteral("TfrmVencimentoISS"), QStringLiteral("the due dates' lists: tax_windows_test")},
        {QStringLiteral("TfrmCadImpostos"), QStringLiteral("the tax register's lists: tax_windows_test")},
        {QStringLiteral("TfrmCadImpostoCliente"), QStringLiteral("Impostos Clientes' lists: tax_windows_test")},
        {QStringLiteral("TfrmSelImpostoRastreadorNovo"), QStringLiteral("Conferência de Impostos: tax_windows_test")},
        {QStringLiteral("TfrmSelImpostos"), QStringLiteral("the tax report's choices: tax_windows_test")},
        {QStringLiteral("TfrmSelImpSemProtocolo"), QStringLiteral("the tax report's choices: tax_windows_test")},
        {QStringLiteral("TfrmPesquisaProtocolo"), QStringLiteral("Pesquisar e-Protocolos: eprotocol_windows_test")},
        {QStringLiteral("TfrmCadTipoProcesso"), QStringLiteral("the process check lists: processes_test")},
        {QStringLiteral("TfrmSelProcessos"), QStringLiteral("the process check lists: processes_test")},
        {QStringLiteral("TfrmExportarCadastroFila"), QStringLiteral("the register upload's grid: upload_windows_test")},
        {QStringLiteral("TfrmCadEventoFolha"), QStringLiteral("the payroll registers' grids: events_employees_test")},
        {QStringLiteral("TfrmCadFuncionario"), QStringLiteral("the payroll registers' grids: events_employees_test")},
        // The find windows show the fields their caller searches, none of their own.
        {QStringLiteral("TClsFindForm"), QStringLiteral("the caller's fields: the find windows' tests")},
        {QStringLiteral("TClsLocateForm"), QStringLiteral("the caller's fields: the find windows' tests")},
        {QStringLiteral("TClsSqlSearchForm"), QStringLiteral("the caller's fields: the find windows' tests")},
        {QStringLiteral("TfrmCadAndamentoProc"),
         QStringLiteral("made by Gerenciador Processos on the process's rows, no list: processes_test")},
        {QStringLiteral("TfrmUploadCenter"), QStringLiteral("Central Upload's titles: judged above, on the office's queue")},
    };
    QStringList unjudged;
    const QStringList windows = WindowsTheProgramMakes(window_);
    for (const QString &name : windows) {
        if (judged.contains(name) || leftOut.contains(name))
            continue;
        const auto rows = dialogs.constFind(name);
        QStringList lists;
        bool seen = false;
        SCOPED_TRACE(name.toStdString());
        bool opened = false;
        try {
            opened = OpenMenuWindow(name, [&](QWidget *w) {
            QApplication::processEvents();
            if (rows != dialogs.constEnd() && MenuClassName(w) == name) {
                seen = true;
                differences << Differences(w, *rows);
                return;
            }
            for (const ViewWithHeader &v : VisibleViewsWithHeaders(w))
                lists << QStringLiteral("%1 %2 [%3]").arg(MenuClassName(w), v.view->objectName(),
                                                          ColumnTitlesOf(v.view).join(QLatin1Char('|')));
        });
        } catch (const std::exception &e) {
            unjudged << name + QStringLiteral(": raised ") + QString::fromUtf8(e.what());
            continue;
        }
        if (!opened)
            unjudged << name + QStringLiteral(": not opened");
        else if (rows != dialogs.constEnd() && !seen)
            unjudged << name + QStringLiteral(": judged by a row of the table but not shown");
        else if (lists.isEmpty())
            judged << name; // its lists judged by its row, or no list, no column to title
        else
            unjudged << name + QStringLiteral(" shows lists no row of the table judges: ") + lists.join(QStringLiteral(", "));
    }
    EXPECT_EQ(differences.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(unjudged.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(TableCoverage(windows, judged, leftOut).join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace
} // namespace tarvix::test
