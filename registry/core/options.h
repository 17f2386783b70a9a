#pragma once
// The office's options (stored parameters of module "8", no user) gathered in one record that
// threads, importers and senders copy, and the one table that says how each is stored: its
// parameter name, its kind, its default, whether it is split over a second parameter and
// whether it is a password kept enciphered at rest.

#include <array>
#include <functional>
#include <vector>

#include <QPair>
#include <QString>
#include <QStringList>

namespace tarvix {

struct TOptionConnect {
    QString Server, Database, User, Password; // never filled
};

struct TImportContmatic {
    QString DIR_EXEC;
    QString USA_REC_FIN; // as stored, "T" = on
    bool GPS_CONT = false;
};

struct TImportAsplan {
    qint32 DIR_TIPO_ASPLAN = 1;
    QString DIR_ASPLAN;
    QString DIR_ASPLAN_MOV;
};

struct TImportProsoft {
    QString PROSOFT_PROEMP;
    QString PROSOFT_SERVER, PROSOFT_DATABASE, PROSOFT_DRIVER, PROSOFT_USER, PROSOFT_PASS;
    std::array<QString, 10> PROSOFT_EMP;
    qint32 PROSOFT_EMP_COUNT = 0;
};

struct TImportSuperSoft {
    QString SUPER_SERVER, SUPER_PATH, SUPER_USER, SUPER_PASS;
};

struct TImportControllerPlus {
    QString CONTROL_SERVER, CONTROL_PATH, CONTROL_USER, CONTROL_PASS;
};

struct TImportMastermaq {
    QString MASTERMAQ_CLIENTES;
};

struct TImportFolhamatic {
    QString FOLHAMATIC_CLIENTES;
};

struct TImportGlanData {
    QString GLANDATA_SERVER, GLANDATA_PATH, GLANDATA_USER, GLANDATA_PASS;
};

struct TImportAlterdata {
    qint32 ALTERDATA_BANCO = 0;
    QString ALTERDATA_SERVER, ALTERDATA_DIR, ALTERDATA_USER, ALTERDATA_PASS;
    qint32 ALTERDATA_PORT = 0;
};

struct TImportDominio {
    QString DOMINIO_DSN;
    QString DOMINIO_SUFIXO;
    qint32 DOMINIO_TP_ASESSO = 2;
    QString DOMINIO_SERVER, DOMINIO_DATABASE, DOMINIO_USER, DOMINIO_PASS;
    qint32 DOMINIO_CONEXAO = 1;
};

struct TImportQuestor {
    QString QUESTOR_SERVER, QUESTOR_PATH, QUESTOR_USER, QUESTOR_PASS;
};

struct TImportDexion {
    QString DEXION_SERVER, DEXION_PATH, DEXION_USER, DEXION_PASS;
};

struct TImportIntSys {
    QString INTSYS_SERVER, INTSYS_PATH, INTSYS_USER, INTSYS_PASS;
};

struct TImportNetSpeed {
    QString NETSPEED_PATH, NETSPEED_SERVER_IB, NETSPEED_PATH_IB, NETSPEED_USER_IB, NETSPEED_PASS_IB;
};

struct TImportSCI {
    QString SCI_SERVER, SCI_PATH, SCI_USER, SCI_PASS;
};

struct TImportFortes {
    QString FORTES_LINHA, FORTES_USER, FORTES_PASS;
};

struct TImportCordilheira {
    QString CORDILHEIRA_LINHA, CORDILHEIRA_USER, CORDILHEIRA_PASS;
};

struct TImportAthenas {
    QString ATHENAS_SERVER_IB, ATHENAS_PATH_IB, ATHENAS_USER_IB, ATHENAS_PASS_IB;
};

struct TOptionSMTP {
    QString Host, Port, User, Password, From, Name; // never filled
};

struct TOptionExportacao {
    QString CHAVE_EXP; // the portal's base address
    QString SENHA_EXP; // the office's portal password, deciphered
};

struct TOptionEmpresa {
    QString Nome, Cnpj, Email; // never filled
};

struct TOptionProxy {
    bool USA_PROXY = false;
    bool PROXY_AUTH = false;
    QString PROXY_SERVER;
    qint32 PROXY_PORTA = 0;
    QString PROXY_USER, PROXY_PASS;
};

struct TOption {
    TOptionConnect Connect;
    TImportContmatic Contmatic;
    TImportAsplan Asplan;
    TImportProsoft Prosoft;
    TImportSuperSoft SuperSoft;
    TImportControllerPlus ControllerPlus;
    TImportMastermaq Mastermaq;
    TImportFolhamatic Folhamatic;
    TImportGlanData GlanData;
    TImportAlterdata Alterdata;
    TImportDominio Dominio;
    TImportQuestor Questor;
    TImportDexion Dexion;
    TImportIntSys IntSys;
    TImportNetSpeed NetSpeed;
    TImportSCI SCI;
    TImportFortes Fortes;
    TImportCordilheira Cordilheira;
    TImportAthenas Athenas;
    TOptionSMTP SMTP;
    TOptionExportacao Exportacao;
    TOptionEmpresa Empresa;
    qint32 ANEXO_EXPIRA = 0;
    TOptionProxy Proxy;
};

// ---- how the options are stored

// A parameter's raw stored value by name (module "8", no user); a failed read returns the
// connection module's failure marker.
using TOptionParamReader = std::function<QString(const QString &name)>;

// Fills every stored option of `option` (the never-filled parts stay as they are). Passwords
// come back deciphered. A read that fails, or a password that does not decipher, raises
// EOrvException naming the parameter: a failure never turns into a value.
void ReadOptionsFrom(TOption &option, const TOptionParamReader &read);

// Parameters whose value is a password: stored enciphered, shown masked, logged as changed
// without its value.
bool IsSecretOption(const QString &parameter);
const QStringList &SecretOptionNames();
// Parameters kept over two (the name and the name + "2"), 100 characters each.
bool IsSplitOption(const QString &parameter);

// The (parameter, stored value) pairs that keep `value` under `parameter`: one pair, or two
// for split texts and long cipher texts; passwords are enciphered. A value that cannot fit
// raises EOrvException with a message for the user, naming the field by `label` (the
// parameter's name when none is given), before anything is written.
QList<QPair<QString, QString>> StoredOptionValues(const QString &parameter, const QString &value,
                                                  const QString &label = QString());
// The value a stored parameter (and its second part) stands for: passwords deciphered. A
// password that does not decipher raises.
QString OptionValueFromStored(const QString &parameter, const QString &first, const QString &second);

// The most characters one stored value holds.
constexpr int kParamValueSize = 100;

} // namespace tarvix
