// The user activity log report over an office database: the dialog's set-up (screen titles
// normalised, the current month) and the rows each filter selects.

#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <algorithm>
#include <QHeaderView>
#include <QStyle>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_date.h"
#include "controls/simple/cm_check_box.h"
#include "controls/simple/cm_radio_group.h"
#include "forms/reports/userlog/cm_report_user_log.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "platform/fb/fb_trace.h"
#include "platform/core/exceptions.h"
#include "platform/data/fields.h"
#include "platform/report/qr_preview.h"
#include "support/desk_fonts.h"
#include "support/drawn_texts.h"
#include "support/report_width.h"
#include "support/full_length_office.h"
#include "support/grid_titles.h"
#include "support/kept_pages.h"
#include "support/office_database.h"
#include "support/office_fixture.h"
#include "support/window_thread_watch.h"

namespace tarvix::test {

namespace {

class ReportUserLogTest : public OfficeFormTest {
protected:
    void SetUp() override
    {
        OfficeFormTest::SetUp();
        previousToday_ = TCmTavinDate::Today();
        TCmTavinDate::Today() = [] { return QDate(2026, 12, 10); };
        Exec({QStringLiteral("insert into USUARIO (ID, USUARIO, PRIMEIRO_NOME, ULTIMO_NOME, SUPERVISOR, SUPERVISORID, "
                             "EMAIL) values (2, 'MARIA', 'Maria', 'Souza', 'F', 1, 'maria@escritorio.com.br')"),
              QStringLiteral("insert into USUARIO_MODULO (USUARIOID, MODULOID) values (2, 8)")});
        AddRow(801, 1, 8, QStringLiteral("Clientes"), QStringLiteral("2026-12-05"), QStringLiteral("09:00:00"),
               QStringLiteral("Inclusao do cliente"));
        AddRow(802, 2, 8, QStringLiteral("Clientes - EMPRESA X"), QStringLiteral("2026-12-06"),
               QStringLiteral("10:30:00"), QStringLiteral("mudou o endereco"));
        AddRow(803, 2, 8, QStringLiteral("Relatorio d'Agua"), QStringLiteral("2026-12-07"), QStringLiteral("14:00:00"),
               QStringLiteral("impressao"));
        AddRow(804, 1, 8, QStringLiteral("e-Protocolo"), QStringLiteral("2026-11-20"), QStringLiteral("16:00:00"),
               QStringLiteral("envio"));
        AddRow(805, 1, 9, QStringLiteral("Outro"), QStringLiteral("2026-12-05"), QStringLiteral("09:00:00"),
               QStringLiteral("outro modulo"));
    }
    void TearDown() override
    {
        TCmTavinDate::Today() = previousToday_;
        OfficeFormTest::TearDown();
    }
    void AddRow(int id, int user, int module, const QString &tela, const QString &date, const QString &time,
                const QString &log)
    {
        // The insert trigger stamps the server's date and time; the update sets the test's.
        Exec({QStringLiteral("insert into USUARIO_LOG (ID, USUARIOID, MODULOID, FORMNAME, TELA, LOG) values (%1, %2, "
                             "%3, 'F', '%4', '%5')")
                  .arg(id)
                  .arg(user)
                  .arg(module)
                  .arg(QString(tela).replace(QLatin1Char('\''), QStringLiteral("''")), log),
              QStringLiteral("update USUARIO_LOG set DATA = '%1', HORA = '%2' where ID = %3").arg(date, time).arg(id)});
    }
    static void Select(TCmDataSet *data, const QString &field, const QString &value)
    {
        for (data->First(); !data->Eof(); data->Next())
            if (data->FieldByName(field)->AsString() == value)
                return;
        FAIL() << "no row " << value.toStdString();
    }
    QList<int> ReportIds(TClsReportUserLog *dialog)
    {
        TFormPtr<TClsReportFormLogUser> report(CreateForm<TClsReportFormLogUser>(dialog));
        report->PrepareReport();
        QList<int> ids;
        for (report->USUARIO_LOG->First(); !report->USUARIO_LOG->Eof(); report->USUARIO_LOG->Next())
            ids << report->USUARIO_LOG->FieldByName(QStringLiteral("ID"))->AsInteger();
        return ids;
    }
    TFormPtr<TClsReportUserLog> ShowDialog()
    {
        TFormPtr<TClsReportUserLog> dialog(CreateForm<TClsReportUserLog>(nullptr));
        dialog->show();
        return dialog;
    }
    // An office's day, 2026-12-09 from eight o'clock, ten seconds apart: `rows` actions (ids from
    // 20000, their record numbers alike) of twenty users whose login, name and e-mail fill their
    // columns, drawn at random so that their actions interleave; entries of `shortest` to `longest`
    // characters whose codes and amounts change from row to row. Drawn by a generator of the
    // statement's own, so the day is the same on every run.
    static constexpr int kDayUsers = 20;
    void SeedOfficeDay(int rows, int shortest, int longest)
    {
        for (int u = 0; u < kDayUsers; ++u)
            Exec({QStringLiteral("insert into USUARIO (ID, USUARIO, PRIMEIRO_NOME, ULTIMO_NOME, SUPERVISOR, SUPERVISORID, "
                                 "EMAIL) values (%1, '%2', '%3', '%4', 'F', 1, '%5')")
                      .arg(100 + u)
                      .arg(FullLengthText(QStringLiteral("U%1.").arg(u, 2, 10, QLatin1Char('0')), 20))
                      .arg(FullLengthText(QStringLiteral("MÁRCIA%1 ").arg(u), 20))
                      .arg(FullLengthText(QStringLiteral("CONCEIÇÃO "), 20))
                      .arg(FullLengthText(QStringLiteral("usuario%1.escritorio.contabil@").arg(u), 128)),
                  QStringLiteral("insert into USUARIO_MODULO (USUARIOID, MODULOID) values (%1, 8)").arg(100 + u)});
        Exec(QStringLiteral("delete from USUARIO_LOG"));
        Exec(QStringLiteral(
            "execute block as declare i integer = 0; declare s bigint = 4242; declare n integer; declare t varchar(2200); "
            "begin while (i < %1) do begin "
            "  s = mod(s * 1103515245 + 12345, 2147483648); n = %3 + mod(s / 16, %4); t = ''; "
            "  while (char_length(t) < n) do begin "
            "    s = mod(s * 1103515245 + 12345, 2147483648); "
            "    t = t || 'CLIENTE: ' || mod(s, 89000) || ' VALOR: ' || mod(s / 7, 98765) || ',' || mod(s / 3, 100) || '|'; "
            "  end "
            "  insert into USUARIO_LOG (ID, USUARIOID, MODULOID, FORMNAME, TELA, LOG, TABLEID) values (20000 + :i, "
            "    100 + mod(:s / 65536, %2), 8, 'F', 'Cadastro de Clientes', substring(:t from 1 for :n), 20000 + :i); "
            "  i = i + 1; "
            "end end")
                 .arg(rows)
                 .arg(kDayUsers)
                 .arg(shortest)
                 .arg(longest - shortest + 1));
        // (the insert trigger stamps the server's date and time)
        Exec(QStringLiteral("update USUARIO_LOG set DATA = '2026-12-09', HORA = dateadd((ID - 20000) * 10 second to time "
                            "'08:00:00') where ID >= 20000"));
    }
    std::function<QDate()> previousToday_;
};

} // namespace

TEST_F(ReportUserLogTest, ShowNormalisesTitlesAndSetsTheCurrentMonth)
{
    auto dialog = ShowDialog();
    EXPECT_TRUE(dialog->chData->isChecked());
    EXPECT_EQ(dialog->CmTavinDate1->Date(), QDate(2026, 12, 1));
    EXPECT_EQ(dialog->CmTavinDate2->Date(), QDate(2026, 12, 31));
    EXPECT_FALSE(dialog->rgModoImpressao->Button(1)->isEnabled());
    EXPECT_FALSE(dialog->DateTimePicker1->isEnabled());
    QStringList screens;
    for (dialog->TELA->First(); !dialog->TELA->Eof(); dialog->TELA->Next())
        screens << dialog->TELA->FieldByName(QStringLiteral("TELA"))->AsString();
    EXPECT_EQ(screens, (QStringList{QStringLiteral("Clientes"), QStringLiteral("Relatorio d'Agua"),
                                    QStringLiteral("e-Protocolo")}));
    dialog->Close();
    dialog.reset();
    auto again = ShowDialog();
    again->Close();
    EXPECT_EQ(Scalar(QStringLiteral("select TELA from USUARIO_LOG where ID = 802")).toString(), QStringLiteral("Clientes"));
    EXPECT_EQ(Scalar(QStringLiteral("select TELA from USUARIO_LOG where ID = 804")).toString(),
              QStringLiteral("e-Protocolo"));
}

// Records the engine read on the program's connection so far (in stored order and through an
// index): a count the machine's load does not move.
qint64 RecordsRead(TClsDBDataModule *module)
{
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(module->dbMain());
    tr.SetParams(ReadCommittedParams());
    tr.StartTransaction();
    FbStatement st(&tr.Handle());
    st.Prepare(QStringLiteral("select R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS from MON$ATTACHMENTS A join "
                              "MON$RECORD_STATS R on R.MON$STAT_ID = A.MON$STAT_ID where A.MON$ATTACHMENT_ID = "
                              "current_connection"));
    st.Execute();
    const qint64 records = st.Fetch() ? st.AsInt64(0) : -1;
    st.Close();
    tr.Rollback();
    return records;
}

// A log of years: 30,000 rows of five users on seven screens (titles with a hyphen and no blanks
// around it, as e-Protocolo), 40 of them written by an older version with a company after " - ".
// The first opening cuts those 40 titles and lists the screens; neither it nor the next opening
// reads the log: what they read is bounded by the screens and the titles cut, not by the rows.
TEST_F(ReportUserLogTest, OpeningReadsTheScreensNotTheWholeLog)
{
    constexpr int kRows = 30000;
    Exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                        "insert into USUARIO_LOG (ID, USUARIOID, MODULOID, FORMNAME, TELA, LOG) values (10000 + :i, "
                        "1 + mod(:i, 2), 8, 'F', case when mod(:i, 750) = 0 then 'e-Protocolo ' || mod(:i, 7) || "
                        "' - EMPRESA ' || :i else 'e-Protocolo ' || mod(:i, 7) end, 'Envio ' || :i); i = i + 1; end end")
             .arg(kRows));
    QStringList expected{QStringLiteral("Clientes"), QStringLiteral("Relatorio d'Agua"), QStringLiteral("e-Protocolo")};
    for (int screen = 0; screen < 7; ++screen)
        expected << QStringLiteral("e-Protocolo %1").arg(screen);
    expected.sort();
    for (const char *opening : {"first", "second"}) {
        SCOPED_TRACE(opening);
        const qint64 before = RecordsRead(module_);
        auto dialog = ShowDialog();
        const qint64 read = RecordsRead(module_) - before;
        QStringList screens;
        for (dialog->TELA->First(); !dialog->TELA->Eof(); dialog->TELA->Next())
            screens << dialog->TELA->FieldByName(QStringLiteral("TELA"))->AsString();
        EXPECT_EQ(screens, expected);
        EXPECT_LT(read, 1000) << "records read by the opening";
        dialog->Close();
    }
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from USUARIO_LOG where TELA like '% - %'")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select TELA from USUARIO_LOG where ID = 10750")).toString(), QStringLiteral("e-Protocolo 1"));
}

TEST_F(ReportUserLogTest, FiltersSelectTheRows)
{
    auto dialog = ShowDialog();
    EXPECT_EQ(ReportIds(dialog.get()), (QList<int>{801, 802, 803}));

    dialog->chData->setChecked(false);
    EXPECT_EQ(ReportIds(dialog.get()), (QList<int>{804, 801, 802, 803}));

    dialog->chUsuario->setChecked(true);
    Select(dialog->USUARIO, QStringLiteral("USUARIO"), QStringLiteral("MARIA"));
    EXPECT_EQ(ReportIds(dialog.get()), (QList<int>{802, 803}));
    dialog->chUsuario->setChecked(false);

    dialog->chTela->setChecked(true);
    Select(dialog->TELA, QStringLiteral("TELA"), QStringLiteral("Relatorio d'Agua"));
    EXPECT_EQ(ReportIds(dialog.get()), (QList<int>{803}));
    Select(dialog->TELA, QStringLiteral("TELA"), QStringLiteral("Clientes"));
    EXPECT_EQ(ReportIds(dialog.get()), (QList<int>{801, 802}));
    dialog->chTela->setChecked(false);

    dialog->chTempo->setChecked(true);
    dialog->DateTimePicker1->setTime(QTime(10, 0));
    dialog->DateTimePicker2->setTime(QTime(15, 0));
    EXPECT_EQ(ReportIds(dialog.get()), (QList<int>{802, 803}));
    dialog->chTempo->setChecked(false);

    for (const QString &word : {QStringLiteral("  endereco "), QStringLiteral("ENDERECO")}) {
        dialog->edtDescricaoLog->setText(word);
        EXPECT_EQ(ReportIds(dialog.get()), (QList<int>{802}));
    }
}

TEST_F(ReportUserLogTest, UserGridShowsTheFullName)
{
    auto dialog = ShowDialog();  // the seeded ADMIN, "Administrador Sistema", is a user of the module
    TCmDBGrid *grid = dialog->CmDBGrid1;
    int nome = -1;
    for (int i = 0; i < grid->model()->columnCount(); ++i)
        if (grid->model()->headerData(i, Qt::Horizontal).toString() == QStringLiteral("Nome"))
            nome = i;
    ASSERT_GE(nome, 0);
    QString shown;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const QString text = grid->model()->index(row, nome).data().toString().trimmed();
        if (text.startsWith(QStringLiteral("Administrador")))
            shown = text;
    }
    EXPECT_EQ(shown, QStringLiteral("Administrador Sistema"));
    EXPECT_GE(grid->columnWidth(nome), grid->fontMetrics().horizontalAdvance(shown) + 8);
    EXPECT_EQ(NarrowViews(dialog.get()), QStringList());
}

// On an office whose users' logins and names fill their columns, the user grid's columns share
// its width so that no text is cut while room is left: every full name shows whole as the grid
// draws it, in the platform's font and in a desktop's font whose letters advance by fractions of a
// pixel (the name measured by whole pixels lost its last letter to "…" there); the login of 128
// characters beside it is elided, whole in its tooltip. The grid's columns are the user and the
// name, the screens' grid its one column.
TEST_F(ReportUserLogTest, UserGridShowsFullLengthNamesWholeBesideTheirLogins)
{
    const FullLengthOffice office = SeedFullLengthOffice(dbPath_);
    // The first row, the one current when the grid is filled, has the shortest name.
    Exec(QStringLiteral("update USUARIO set PRIMEIRO_NOME = 'Ana', ULTIMO_NOME = 'Sá' where ID = 1"));
    for (const DeskFont &font : DeskFonts()) {
        SCOPED_TRACE(font.name.toStdString());
        const ApplicationFontScope scope(font.font);
        auto dialog = ShowDialog();
        QCoreApplication::processEvents();
        TCmDBGrid *grid = dialog->CmDBGrid1;
        EXPECT_EQ(ShownColumnTitles(grid), (QStringList{"Usuário", "Nome"}));
        EXPECT_EQ(ShownColumnTitles(dialog->CmDBGrid2), QStringList{"Tela ou Rotina"});
        QStringList names;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            names << grid->RowDisplayText(row, QStringLiteral("CALCUSUARIO")).trimmed();
        EXPECT_TRUE(names.contains(office.OtherUserFullName())) << names.join(" | ").toStdString();
        EXPECT_EQ(CutCellTexts(grid, QStringLiteral("CmDBGrid1")).join(QLatin1Char('\n')).toStdString(), "");
        // The screens' one column is as wide as its names at once, as far as the list goes: a
        // screen's name longer than the list shows as much of itself as it holds, with "…".
        TCmDBGrid *screens = dialog->CmDBGrid2;
        EXPECT_GE(screens->horizontalHeader()->sectionSize(0),
                  std::min(screens->viewport()->width() - screens->style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                           GridColumnNeed(screens, 0)));
        EXPECT_EQ(CutCellTexts(screens, QStringLiteral("CmDBGrid2")).join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_EQ(NarrowViews(dialog.get()), QStringList());
        dialog->Close();
    }
}

TEST_F(ReportUserLogTest, GraphicReportAsPdfGroupsByUser)
{
    auto dialog = ShowDialog();
    const QString pdf = dir_.File(QStringLiteral("log.pdf"));
    dialog->SetExportPDF(true);
    dialog->SetFileNamePDF(pdf);
    dialog->btnOKClick();
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished());
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("LOG USUÁRIOS")));
    EXPECT_TRUE(out.contains(QStringLiteral("Maria Souza")));
    EXPECT_TRUE(out.contains(QStringLiteral("Tela ou Rotina")));
    EXPECT_TRUE(out.contains(QStringLiteral("mudou o endereco")));
    EXPECT_FALSE(out.contains(QStringLiteral("outro modulo")));
}

// A user whose login, name and e-mail fill their columns heads his log's lines with them: the
// e-mail of 128 characters on the page's width under the login and the name, in two lines (it
// took five in a column of its own beside the name), every text whole in its box, over no other,
// broken at blanks and separators. A log text at its declared length prints whole, inside the
// pages and off their footers.
TEST_F(ReportUserLogTest, FullLengthUserHeadsHisLinesWithHisEmailOnThePagesWidth)
{
    SeedFullLengthOffice(dbPath_);
    const QString email = Scalar(QStringLiteral("select EMAIL from USUARIO where ID = 1")).toString();
    ASSERT_EQ(email.size(), 128);
    auto dialog = ShowDialog();
    dialog->chData->setChecked(false);
    TFormPtr<TClsReportFormLogUser> report(CreateForm<TClsReportFormLogUser>(dialog.get()));
    report->PrepareReport();
    ASSERT_GT(report->QuickRep->Prepare(), 0);
    const TQRPreparedReport &prepared = *report->QuickRep->Prepared();
    int found = 0;
    for (const auto &page : DrawnPageTexts(prepared, dir_.File(QStringLiteral("log.pdf"))))
        for (const TQRDrawnText &text : page)
            if (QString(text.Text).remove(QLatin1Char('\n')).remove(QLatin1Char(' ')) == QString(email).remove(QLatin1Char(' '))) {
                ++found;
                EXPECT_LE(text.LineTexts.size(), 2) << text.LineTexts.join(QLatin1Char('|')).toStdString();
            }
    EXPECT_GT(found, 0);
    EXPECT_EQ(DrawnTextFaults(prepared, dir_.File(QStringLiteral("log2.pdf"))).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(PrintedTextFaults(prepared).join(QLatin1Char('\n')).toStdString(), "");
    const QString longest =
        Scalar(QStringLiteral("select first 1 LOG from USUARIO_LOG order by char_length(LOG) desc")).toString();
    ASSERT_EQ(longest.size(), 2048);
    QString printed;
    for (int page = 0; page < prepared.PageCount(); ++page)
        printed += prepared.PageTexts(page).join(QString());
    const auto bare = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
    EXPECT_TRUE(bare(printed).contains(bare(longest)));
}

// An office's day: twenty users whose login, name and e-mail fill their columns, their actions
// interleaved at random, entries of 200 to 2,048 characters. Printed to the screen by a click on
// "Imprimir", no page of the preview ends with a user's header (login and name, e-mail, the
// columns' titles) whose row starts on the next page, and no header is split from its titles.
TEST_F(ReportUserLogTest, NoPageEndsWithAUsersHeaderWithoutHisRow)
{
    constexpr int kRows = 150;
    SeedOfficeDay(kRows, 200, 2048);
    auto dialog = ShowDialog();
    dialog->rgSaida->SetItemIndex(0); // Vídeo
    QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
    TQRPreviewWindow *preview = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TQRPreviewWindow *>(w); p && p->isVisible())
            preview = p;
    ASSERT_NE(preview, nullptr);
    const std::unique_ptr<TQRPreviewWindow> closing(preview);
    const TQRPreparedReport &prepared = preview->Report();
    ASSERT_GT(prepared.PageCount(), 10);
    // Each page's headers and rows in the order they print: U a user's login, T the titles, R a
    // row's first line (its record's number, under "Registro No.").
    QStringList faults;
    int rows = 0;
    for (int p = 0; p < prepared.PageCount(); ++p) {
        std::vector<std::pair<double, QChar>> marks;
        for (const TQRPageItem &item : prepared.Pages[size_t(p)].Items) {
            if (item.Kind != TQRPageItem::TKind::Text)
                continue;
            const double left = item.Rect.left() - prepared.MarginsMm.left();
            if (item.Text.startsWith(QStringLiteral("U")) && std::abs(left) < 0.01 && item.Font.bold())
                marks.emplace_back(item.Rect.top(), u'U');
            else if (item.Text == QStringLiteral("Tela ou Rotina"))
                marks.emplace_back(item.Rect.top(), u'T');
            else if (std::abs(left - 170) < 0.01 && item.Text.toInt() >= 20000)
                marks.emplace_back(item.Rect.top(), u'R');
        }
        std::stable_sort(marks.begin(), marks.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QString sequence;
        for (const auto &mark : marks)
            sequence += mark.second;
        rows += int(sequence.count(u'R'));
        static const QRegularExpression broken(QStringLiteral("U(?!TR)|T(?!R)"));
        if (broken.match(sequence).hasMatch())
            faults << QStringLiteral("page %1 of %2: %3").arg(p + 1).arg(prepared.PageCount()).arg(sequence);
    }
    EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(rows, kRows);
}

// The day's printout keeps its pages packed: every item the layout gave them (users' headers at
// their declared lengths, entries of up to 2,048 letters, "–" beyond Latin-1, rules) reads back as
// given.
TEST_F(ReportUserLogTest, TheDaysPagesGiveBackTheItemsTheyWereGiven)
{
    Exec({QStringLiteral("update USUARIO set USUARIO = '%1', PRIMEIRO_NOME = '%2', ULTIMO_NOME = '%3', EMAIL = '%4' "
                         "where ID = 2")
              .arg(FullLengthText(QStringLiteral("MARIA."), 20), FullLengthText(QStringLiteral("MÁRCIA "), 20),
                   FullLengthText(QStringLiteral("CONCEIÇÃO "), 20),
                   FullLengthText(QStringLiteral("maria.escritorio.contabil@"), 128)),
          QStringLiteral("delete from USUARIO_LOG")});
    Exec(QStringLiteral(
        "execute block as declare i integer = 0; declare s bigint = 77; declare n integer; declare t varchar(2200); "
        "begin while (i < 40) do begin "
        "  s = mod(s * 1103515245 + 12345, 2147483648); n = 200 + mod(s / 16, 1849); t = ''; "
        "  while (char_length(t) < n) do begin "
        "    s = mod(s * 1103515245 + 12345, 2147483648); "
        "    t = t || 'CLIENTE: ' || mod(s, 89000) || ' – VALOR: ' || mod(s / 7, 98765) || ',' || mod(s / 3, 100) || '|'; "
        "  end "
        "  insert into USUARIO_LOG (ID, USUARIOID, MODULOID, FORMNAME, TELA, LOG, TABLEID) values (30000 + :i, "
        "    1 + mod(:s / 65536, 2), 8, 'F', 'Cadastro de Clientes', substring(:t from 1 for :n), 30000 + :i); "
        "  i = i + 1; "
        "end end"));
    Exec(QStringLiteral("update USUARIO_LOG set DATA = '2026-12-09', HORA = dateadd((ID - 30000) * 10 second to time "
                        "'08:00:00') where ID >= 30000"));
    auto dialog = ShowDialog();
    dialog->CmTavinDate1->SetDate(QDate(2026, 12, 9));
    dialog->CmTavinDate2->SetDate(QDate(2026, 12, 9));
    TFormPtr<TClsReportFormLogUser> report(CreateForm<TClsReportFormLogUser>(dialog.get()));
    report->PrepareReport();
    std::vector<TQRPageItem> given;
    {
        test::PageItemsGiven recorded;
        ASSERT_GT(report->QuickRep->Prepare(), 3);
        given = recorded.Items();
    }
    const TQRPreparedReport &prepared = *report->QuickRep->Prepared();
    EXPECT_TRUE(std::any_of(given.begin(), given.end(), [](const TQRPageItem &item) {
        return item.Text.contains(u'–') && item.Text.count(u'\n') > 10;
    }));
    EXPECT_EQ(test::KeptPagesFaults(prepared, given).join(QLatin1Char('\n')).toStdString(), "");
}

// Notes when a top-level window of the given name is shown, on the window thread, as it happens.
class ShownAt : public QObject {
public:
    ShownAt(const QString &name, const QElapsedTimer &clock) : name_(name), clock_(clock)
    {
        qApp->installEventFilter(this);
    }
    ~ShownAt() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == name_) {
            ++shows;
            if (at < 0)
                at = clock_.nsecsElapsed();
            if (OnShow)
                OnShow(static_cast<QWidget *>(watched));
        }
        return false;
    }
    // The box's text as it was shown.
    void KeepText()
    {
        OnShow = [this](QWidget *shown) {
            if (QLabel *label = shown->findChild<QLabel *>())
                Text = label->text();
        };
    }
    qint64 at = -1;
    int shows = 0;
    QString Text;
    std::function<void(QWidget *)> OnShow;

private:
    QString name_;
    const QElapsedTimer &clock_;
};

// The rows a preview shows: each row's first line carries its record's number under
// "Registro No." (at 170 mm).
int PreviewRows(const TQRPreparedReport &prepared)
{
    int rows = 0;
    for (int p = 0; p < prepared.PageCount(); ++p)
        for (const TQRPageItem &item : prepared.Pages[size_t(p)].Items)
            if (item.Kind == TQRPageItem::TKind::Text && item.Text.toInt() >= 20000 &&
                std::abs(item.Rect.left() - prepared.MarginsMm.left() - 170) < 0.01)
                ++rows;
    return rows;
}

TQRPreviewWindow *ShownPreview()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TQRPreviewWindow *>(w); p && p->isVisible())
            return p;
    return nullptr;
}

// An office's day at its size printed to the screen by clicks on "Imprimir": the engine sorts the
// period's whole log before its first row, well over a fifth of a second of work here. A box with
// "Cancelar" shows before the statement is sent and the read runs off the window thread:
// - "Cancelar" in it ends the read: nothing is printed, no box or preview is left, the window
//   takes clicks again, and its connection carries no cancel over to the next statement;
// - the next click prints: from the click to the preview no span of the window thread's events
//   holds it (its processor time) or keeps it asleep over a fifth of a second, and the preview
//   shows every row of the day.
TEST_F(ReportUserLogTest, ALongReadShowsItsBoxFirstAndNeverHoldsTheWindowThread)
{
    // The smallest day whose sort holds the window thread over twice the bound (some 0.6 s of
    // its processor time, against 0.86 s at 30,000 rows).
    constexpr int kRows = 20000;
    SeedOfficeDay(kRows, 40, 90);
    auto dialog = ShowDialog();
    dialog->rgSaida->SetItemIndex(0); // Vídeo
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> sentAt{-1};
    SetFbTraceHook([&sentAt, &clock](const QString &sql, const QStringList &) {
        if (sql.contains(QStringLiteral("from USUARIO_LOG UL")))
            sentAt.store(clock.nsecsElapsed());
    });
    struct HookOff {
        ~HookOff() { SetFbTraceHook({}); }
    } hookOff;

    {
        SCOPED_TRACE("cancelled");
        ShownAt box(QStringLiteral("ReadProgress"), clock);
        box.OnShow = [](QWidget *shown) {
            QTimer::singleShot(0, shown, [shown] {
                for (QPushButton *button : shown->findChildren<QPushButton *>())
                    if (button->text() == QStringLiteral("Cancelar"))
                        QTest::mouseClick(button, Qt::LeftButton);
            });
        };
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
        EXPECT_EQ(box.shows, 1);
        EXPECT_EQ(ShownPreview(), nullptr);
        for (QWidget *w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible() && w->objectName() == QStringLiteral("ReadProgress")) << "the box was left open";
        EXPECT_TRUE(dialog->isEnabled());
    }

    SCOPED_TRACE("printed");
    sentAt.store(-1);
    ShownAt box(QStringLiteral("ReadProgress"), clock);
    box.KeepText();
    WindowThreadWatch watch;
    watch.Start();
    QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
    watch.Stop();
    std::printf("the window thread's longest hold from Imprimir to the preview: %lld ms of its processor time, %lld ms "
                "asleep, over %d ticks\n",
                static_cast<long long>(watch.longestHoldMs), static_cast<long long>(watch.longestAsleepMs), watch.ticks);
    EXPECT_LT(watch.longestHoldMs, watch.kBoundMs) << "ms of the window thread's processor time between two ticks";
    EXPECT_LT(watch.longestAsleepMs, watch.kBoundMs) << "ms between two ticks the window thread was asleep";
    ASSERT_GE(box.at, 0) << "no box before the read";
    EXPECT_EQ(box.Text, QStringLiteral("Lendo os dados do relatório..."));
    ASSERT_GE(sentAt.load(), 0);
    EXPECT_LT(box.at, sentAt.load()) << "the box showed after the statement was sent";
    TQRPreviewWindow *preview = ShownPreview();
    ASSERT_NE(preview, nullptr);
    const std::unique_ptr<TQRPreviewWindow> closing(preview);
    EXPECT_EQ(PreviewRows(preview->Report()), kRows);
}

// An office's log of years at its size, 100,000 rows, 4,000 of them written by an older version
// whose titles carry a company after " - ": the first opening cuts them behind a box with
// "Cancelar", off the window thread (no span of its events held or kept asleep over a fifth of a
// second), and its list of screens shows them cut; the next opening finds none and shows no box.
// "Cancelar" in the box leaves every title as it was and the window open, and the next opening
// cuts them.
TEST_F(ReportUserLogTest, OpeningAfterOldTitlesCutsThemOffTheWindowThread)
{
    constexpr int kRows = 100000, kOld = 4000;
    Exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                        "insert into USUARIO_LOG (ID, USUARIOID, MODULOID, FORMNAME, TELA, LOG) values (20000 + :i, "
                        "1 + mod(:i, 2), 8, 'F', case when mod(:i, %2) = 0 then 'Cadastro de Clientes ' || mod(:i, 7) || "
                        "' - EMPRESA ' || :i else 'Cadastro de Clientes ' || mod(:i, 7) end, 'CLIENTE: ' || mod(:i * 7919, "
                        "89000) || ' VALOR: ' || mod(:i * 104729, 98765) || ',' || mod(:i, 100)); i = i + 1; end end")
             .arg(kRows)
             .arg(kRows / kOld));
    const auto oldTitles = [this] {
        return Scalar(QStringLiteral("select count(*) from USUARIO_LOG where position(' - ' in TELA) > 0")).toInt();
    };
    ASSERT_EQ(oldTitles(), kOld + 1); // and the fixture's own
    const auto screens = [](TClsReportUserLog *dialog) {
        QStringList listed;
        for (dialog->TELA->First(); !dialog->TELA->Eof(); dialog->TELA->Next())
            listed << dialog->TELA->FieldByName(QStringLiteral("TELA"))->AsString();
        return listed;
    };
    const auto clickCancel = [](QWidget *shown) {
        QTimer::singleShot(0, shown, [shown] {
            for (QPushButton *button : shown->findChildren<QPushButton *>())
                if (button->text() == QStringLiteral("Cancelar"))
                    QTest::mouseClick(button, Qt::LeftButton);
        });
    };
    QElapsedTimer clock;
    clock.start();
    {
        SCOPED_TRACE("cancelled");
        ShownAt box(QStringLiteral("ReadProgress"), clock);
        box.OnShow = clickCancel;
        auto dialog = ShowDialog();
        EXPECT_EQ(box.shows, 1);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(oldTitles(), kOld + 1) << "titles cut by a cancelled opening";
        dialog->Close();
    }
    {
        SCOPED_TRACE("first opening");
        ShownAt box(QStringLiteral("ReadProgress"), clock);
        box.KeepText();
        WindowThreadWatch watch;
        watch.Start();
        auto dialog = ShowDialog();
        watch.Stop();
        std::printf("the window thread's longest hold opening the log with %d old titles of %d: %lld ms of its "
                    "processor time, %lld ms asleep, over %d ticks\n",
                    kOld, kRows, static_cast<long long>(watch.longestHoldMs),
                    static_cast<long long>(watch.longestAsleepMs), watch.ticks);
        EXPECT_LT(watch.longestHoldMs, watch.kBoundMs) << "ms of the window thread's processor time between two ticks";
        EXPECT_LT(watch.longestAsleepMs, watch.kBoundMs) << "ms between two ticks the window thread was asleep";
        EXPECT_EQ(box.shows, 1);
        EXPECT_EQ(box.Text, QStringLiteral("Ajustando os nomes das telas no log..."));
        EXPECT_EQ(oldTitles(), 0);
        QStringList expected{QStringLiteral("Clientes"), QStringLiteral("Relatorio d'Agua"), QStringLiteral("e-Protocolo")};
        for (int screen = 0; screen < 7; ++screen)
            expected << QStringLiteral("Cadastro de Clientes %1").arg(screen);
        expected.sort();
        EXPECT_EQ(screens(dialog.get()), expected);
        dialog->Close();
    }
    // Nothing is left to cut, nor old versions of the cut rows for the window's reads to clear.
    SCOPED_TRACE("next opening");
    ShownAt box(QStringLiteral("ReadProgress"), clock);
    WindowThreadWatch watch;
    watch.Start();
    auto dialog = ShowDialog();
    watch.Stop();
    std::printf("the window thread's longest hold opening the log again: %lld ms of its processor time, %lld ms "
                "asleep\n",
                static_cast<long long>(watch.longestHoldMs), static_cast<long long>(watch.longestAsleepMs));
    EXPECT_LT(watch.longestHoldMs, watch.kBoundMs) << "ms of the window thread's processor time between two ticks";
    EXPECT_LT(watch.longestAsleepMs, watch.kBoundMs) << "ms between two ticks the window thread was asleep";
    EXPECT_EQ(box.shows, 0);
    EXPECT_EQ(Scalar(QStringLiteral("select TELA from USUARIO_LOG where ID = 20025")).toString(),
              QStringLiteral("Cadastro de Clientes 4"));
    dialog->Close();
}

// Another workstation cutting an old title at this moment, its work not committed yet: this
// opening, whose transaction does not wait for locks, shows no error and lists the titles as they
// are stored; once the other has ended, the next opening cuts them.
TEST_F(ReportUserLogTest, OpeningWhileAnotherWorkstationCutsTheSameTitleShowsNoError)
{
    FbAttachment other;
    other.Connect(dbPath_, OfficeDatabase::Params());
    FbTransaction cutting(&other, ReadCommittedParams());
    cutting.Start();
    FbStatement held(&cutting);
    held.Prepare(QStringLiteral("update USUARIO_LOG set TELA = 'Clientes' where ID = 802"));
    held.Execute();
    const auto screens = [](TClsReportUserLog *dialog) {
        QStringList listed;
        for (dialog->TELA->First(); !dialog->TELA->Eof(); dialog->TELA->Next())
            listed << dialog->TELA->FieldByName(QStringLiteral("TELA"))->AsString();
        return listed;
    };
    {
        auto dialog = ShowDialog();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(screens(dialog.get()), (QStringList{QStringLiteral("Clientes"), QStringLiteral("Clientes - EMPRESA X"),
                                                      QStringLiteral("Relatorio d'Agua"), QStringLiteral("e-Protocolo")}));
        dialog->Close();
    }
    cutting.Rollback();
    auto dialog = ShowDialog();
    EXPECT_EQ(screens(dialog.get()),
              (QStringList{QStringLiteral("Clientes"), QStringLiteral("Relatorio d'Agua"), QStringLiteral("e-Protocolo")}));
    EXPECT_EQ(Scalar(QStringLiteral("select TELA from USUARIO_LOG where ID = 802")).toString(), QStringLiteral("Clientes"));
}

// A day of 100,001 actions shown on the screen: the layout of its pages shows their count in a
// box with "Cancelar" over the program's windows, the window thread goes on with its events
// between slices (its timer keeps ticking, no slice holding it over a fifth of a second of its
// processor time), and a click on "Cancelar" stops the layout with no window left behind.
TEST_F(ReportUserLogTest, ALongLayoutShowsItsPagesAndIsCancelled)
{
    constexpr int kRows = 100001;
    Exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                        "insert into USUARIO_LOG (ID, USUARIOID, MODULOID, FORMNAME, TELA, LOG, DATA, HORA) values (10000 + :i, "
                        "2, 8, 'F', 'Cadastro de Clientes', 'Alteração do endereço de cobrança ' || :i, '2026-12-09', "
                        "'10:00:00'); i = i + 1; end end")
             .arg(kRows));
    // (the insert trigger stamps the server's date)
    Exec(QStringLiteral("update USUARIO_LOG set DATA = '2026-12-09', HORA = '10:00:00' where ID >= 10000"));
    auto dialog = ShowDialog();
    dialog->CmTavinDate1->SetDate(QDate(2026, 12, 9));
    dialog->CmTavinDate2->SetDate(QDate(2026, 12, 9));
    dialog->rgSaida->SetItemIndex(0); // Vídeo

    const auto threadCpuMs = [] { return ThreadCpuUs() / 1000; };
    constexpr qint64 kBoundMs = kWindowThreadBoundMs;
    // Measured between the timer's ticks once the box is up: the layout's slices, not the read.
    qint64 lastCpu = -1, largestHold = 0;
    int boxTicks = 0, firstPage = 0, lastPage = 0;
    QString label;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        QProgressDialog *box = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("LayoutProgress") && w->isVisible())
                box = qobject_cast<QProgressDialog *>(w);
        if (!box)
            return;
        const qint64 now = threadCpuMs();
        if (lastCpu >= 0)
            largestHold = std::max(largestHold, now - lastCpu);
        lastCpu = now;
        QLabel *text = box->findChild<QLabel *>();
        label = text ? text->text() : QString();
        static const QRegularExpression page(QStringLiteral("página (\\d+)"));
        const auto m = page.match(label);
        lastPage = m.hasMatch() ? m.captured(1).toInt() : 0;
        if (++boxTicks == 1)
            firstPage = lastPage;
        if (boxTicks >= 6)
            if (QPushButton *cancel = box->findChild<QPushButton *>())
                if (cancel->text() == QStringLiteral("Cancelar"))
                    QTest::mouseClick(cancel, Qt::LeftButton);
    });
    ticker.start();
    EXPECT_THROW(dialog->btnOKClick(), EAbort);
    ticker.stop();
    EXPECT_GE(boxTicks, 6);
    EXPECT_GT(lastPage, firstPage) << label.toStdString();
    EXPECT_LT(lastPage, kRows / 3) << "cancelled before its last page";
    EXPECT_TRUE(label.startsWith(QStringLiteral("Preparando o relatório: página "))) << label.toStdString();
    EXPECT_LT(largestHold, kBoundMs);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->objectName() == QStringLiteral("LayoutProgress")) << "the box was left open";
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && qobject_cast<TQRPreviewWindow *>(w)) << "a preview was left open";
    EXPECT_TRUE(dialog->isEnabled());
}

} // namespace tarvix::test
