#pragma once
// An office whose texts fill their columns: every text a window, a list or a printout shows is
// as long as its column is declared in the office database (read from the database itself, so
// a widened column widens its text, nothing capped: portal logins and e-mails at 128), with
// accents in each, in upper case where the program stores upper case (the client register, the
// office's data, imported employees); codes the office types as digits (an event's code of 20
// digits), amounts as wide as the column holds (9.999.999.999,99 where it is a double), columns
// of one to three characters with the widest capitals, and two years of taxes. Every row the
// seeder inserts has each of its table's columns filled from the database's description, save
// keys and values of fixed form (documents, postcodes, passwords): a column added to the schema
// is filled without being named here, and a table of office data that gets no row fails the
// seeding. Every list of the windows has several rows (a dozen clients with five taxes each,
// groups, processes with their entries, protocols, payroll events, users, log lines, folders).
// Windows, the walk over the menu windows and the printouts are judged with it, as a user meets
// them in an office that has been using the program for years.
//
// Seed it into a copy of the office template (OfficeDatabase, OfficeFormTest's dbPath_,
// StartupDbTest's dbPath_). The logged-in user ADMIN (ID 1) gets the full-length first and last
// names, so every row the tests create as ADMIN shows them too.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace tarvix {
class FbTransaction;
}

namespace tarvix::test {

struct FullLengthOffice {
    static constexpr int kClient = 801;       // every kind of row hangs off this client
    static constexpr int kOtherClient = 802;  // a second client with rows of its own
    static constexpr int kThirdClient = 803;  // a third, a baker's, with the accented capitals of its trade
    static constexpr int kFirstMoreClient = 804; // and the clients after it, as an office keeps dozens
    static constexpr int kMoreClients = 9;
    static constexpr int kOtherUser = 902;    // two more users of the office (902 and 903), responsible for the processes
    static constexpr int kUser = 1;           // ADMIN, renamed to the full-length names
    static constexpr int kTax = 4;            // a tax of the system's catalogue (PIS)
    static constexpr int kOfficeTax = 150;    // the office's own tax, its title full-length; 151 to 153 follow
    static constexpr int kProcessType = 901;
    static constexpr int kOtherProcessType = 902;
    static constexpr int kProcess = 71;       // 72 and 73 follow, the last one closed
    static constexpr int kProcessStep = 9401; // a check-list item of kProcessType
    static constexpr int kPortalUser = 61;
    static constexpr int kProtocol = 41;
    static constexpr int kFolder = 31;        // a root folder with a full-length title
    static constexpr int kSubFolder = 32;     // a folder inside it
    static constexpr int kFile = 21;
    static constexpr int kEmployee = 11;      // and 12
    static constexpr int kWorkplace = 61;     // and 62
    static constexpr int kPayrollEvent = 951; // 952 and 953 follow
    static constexpr int kHistoryMonths = 24; // authorised taxes of the client's past months
    static constexpr double kAmount = 100000.00;
    static constexpr const char *kAmountText = "100.000,00";
    // Every amount the seeder does not name (interest, fines, discounts, salaries' parts): as wide
    // as an office's amounts get, 9.999.999.999,99.
    static constexpr double kWidestAmount = 9999999999.99;

    // Every client, and the taxes each client pays (five).
    static QList<int> Clients()
    {
        QList<int> clients{kClient, kOtherClient, kThirdClient};
        for (int i = 0; i < kMoreClients; ++i)
            clients << kFirstMoreClient + i;
        return clients;
    }
    static QList<int> ClientTaxes() { return {kTax, kOfficeTax, kOfficeTax + 1, kOfficeTax + 2, kOfficeTax + 3}; }

    QDate today;                 // the database's current date when seeded

    QString clientName;          // CLIENTE.NOME
    QString otherClientName;
    QString clientTradeName;     // CLIENTE.FANTASIA
    QString clientCode;          // CLIENTE.CODIGO
    QString clientResponsible;   // CLIENTE.RESP
    QString clientStreet;        // CLIENTE.ENDERECO
    QString clientComplement;    // CLIENTE.COMPLEMENTO
    QString clientDistrict;      // CLIENTE.BAIRRO
    QString clientCity;          // CLIENTE.CIDADE
    QString clientEmail;         // CLIENTE.EMAIL

    QString userFirstName;       // USUARIO.PRIMEIRO_NOME of ADMIN
    QString userLastName;        // USUARIO.ULTIMO_NOME of ADMIN
    QString UserFullName() const { return userFirstName + QLatin1Char(' ') + userLastName; }
    QString otherUser;           // USUARIO.USUARIO of kOtherUser, responsible for kProcess
    QString otherUserFirstName;  // USUARIO.PRIMEIRO_NOME of kOtherUser and kOtherUser + 1
    QString otherUserLastName;   // USUARIO.ULTIMO_NOME of kOtherUser and kOtherUser + 1
    QString OtherUserFullName() const { return otherUserFirstName + QLatin1Char(' ') + otherUserLastName; }

    QString taxTitle;            // IMPOSTO.TITULO of kOfficeTax
    QString taxNote;             // IMPOSTO_DISPONIVEL.OBS

    QString processType;         // PROC.NOME of kProcessType
    QString otherProcessType;    // PROC.NOME of kOtherProcessType
    QString processNote;         // PROCESSO.OBSERVACAO
    QString processClientNote;   // PROCESSO.OBSERVACAO_CLIENTE
    QString progressDescription; // PROCESSO_EVE.DESCRICAO

    QString portalUser;          // TARVIX_USUARIO.USUARIO, as long as the portal takes
    QString portalEmail;         // TARVIX_USUARIO.EMAIL, as long as the portal takes

    QString folder;              // CATEGORIA.TITULO of kFolder
    QString subFolder;           // CATEGORIA.TITULO of kSubFolder
    QString fileDescription;     // ARQUIVO.DESCRICAO
    QString fileName;            // ANEXO.FILENAME of the file's attachment

    QString employeeName;        // FUNCIONARIO.NOME
    QString payrollEvent;        // EVENTO_FOLHA.DESCRICAO
    QString workplace;           // LOCAL.LOCAL

    QString holiday;             // FERIADO.DESCRICAO
    QString holidayCity;         // FERIADO.CIDADE
    QString caeGroup;            // GRUPO_CAE.DESCRICAO
    QString issGroup;            // GRUPO_ISS.DESCRICAO
    QString authorisationGroup;  // GRUPO_AUT.NOME
    QString screenName;          // USUARIO_LOG.TELA, the longest window name the log records
};

// A column of a table that a generator numbers: the table's insert trigger sets it from the
// generator, or the program takes the generator's numbers for it (GEN_<TABLE>_ID for the ID).
struct GeneratedKey {
    QString Table, Column, Generator;
    bool operator==(const GeneratedKey &) const = default;
};
// Every such column of the database `transaction` reads, read from the database's own description.
QList<GeneratedKey> GeneratedKeys(FbTransaction &transaction);

// Seeds the office into the database at `databasePath` (the office template's schema) in one
// transaction and returns its texts. Every generator that numbers a table (GeneratedKeys) is left
// past the numbers the seeder gave, so a new record never meets a seeded one. `params` attach (a server's login); empty: the template's.
FullLengthOffice SeedFullLengthOffice(const QString &databasePath, const QStringList &params = {});

// `length` digits: nines ending in `number` (the widest code a column of that length holds).
QString WidestDigits(int length, int number);

// `phrase` repeated and cut to exactly `length` characters, never ending in a blank.
QString FullLengthText(const QString &phrase, int length);

} // namespace tarvix::test
