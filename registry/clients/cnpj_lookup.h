#pragma once
// The CNPJ lookup: the public registration data of a legal person (name, trade name, address,
// partners) fetched from a public CNPJ web service whose address is an office option, read
// into TReceitaWS, copied into the exchange record and, when asked, with one partner chosen by
// the user. Used by the client register and the office's company data.
//
// Result conventions of the service call (ConsultaCNPJWebService): a negative result means a
// failure whose text is in MensagemConsulta; otherwise Sucesso tells whether the response
// fields hold the company's data, and StatusConsulta "ABORT" marks a query the user abandoned.
// A reply is the company's data only when it names the CNPJ asked for and carries its name;
// what each field may take from it is the callers' shared rule (cnpj_fill.h).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace tarvix {

// The office option with the service's address; the CNPJ is appended, or put in place of "%s".
extern const QString kCnpjServiceOption;
extern const QString kCnpjServiceDefault;
// The longest a lookup waits for the whole reply; the user may cancel sooner.
inline constexpr int kCnpjLookupTimeLimitMs = 60000;

struct TReceitaWSPartner {
    QString qual;  // the partner's role
    QString nome;
};

// The JSON answer of the public CNPJ service, field by field.
struct TReceitaWS {
    QDateTime data_situacao;
    QString complemento, nome, uf, telefone, email, situacao, bairro, logradouro, numero, cep, municipio,
        abertura, natureza_juridica, fantasia, porte, cnpj, ultima_atualizacao, status, _message, tipo, efr,
        motivo_situacao, situacao_especial, data_situacao_especial, capital_social;
    QList<TReceitaWSPartner> qsa;
    // The fields the answer did not carry (or carried as null), and those it carried as
    // something other than a text; their texts stay empty.
    QStringList ausentes, outroTipo;

    // Reads an answer; false (and nothing read) when it is not a JSON object.
    bool ReadJSON(const QByteArray &json);
};

// The record a lookup fills.
struct TOrvConsultaCPNJStruct {
    // Control
    bool EscolherSocio = true;
    QString CNPJConsulta;
    bool Sucesso = false;
    QString SocioEscolhido;
    // Status
    QString StatusConsulta;
    QString MensagemConsulta;
    // Response
    QString complemento, nome, telefone, email, uf;
    QDateTime data_situacao;
    QString natureza_juridica, motivo_situacao, efr, numero, tipo, porte, situacao, abertura, municipio, cnpj,
        fantasia, data_situacao_especial, capital_social, logradouro, situacao_especial, cep, bairro,
        ultima_atualizacao;
    QList<TReceitaWSPartner> qsa;
    // The reply's fields that came absent or not as texts (by their names in the reply).
    QStringList CamposAusentes, CamposOutroTipo;
};

class TOrvConsultaCPNJData {
public:
    TOrvConsultaCPNJStruct &Record() { return record_; }
    TReceitaWS &ReceitaWS() { return receitaWS_; }
    // Copies the answer into the record: status and message, each response field of the same
    // name, the CEP reduced to its digits, one partner per item of qsa.
    void CopyReceitaWS();

private:
    TOrvConsultaCPNJStruct record_;
    TReceitaWS receitaWS_;
};

// The query itself: asks the user for the CNPJ when the record has none, calls the service,
// and lets the user choose a partner when EscolherSocio is set and the company has any. The
// request runs on a worker thread while `window` (only) waits behind a dialog with "Cancelar"
// (a cancelled query is "ABORT"); it ends after `timeLimitMs` at most. A failure names its
// reason: no reply within the limit, a reply too large, the HTTP error, no connection.
int ConsultaCNPJWebService(QWidget *window, TOrvConsultaCPNJData &data, int timeLimitMs = kCnpjLookupTimeLimitMs);

class TOrvConsultaCPNJLib {
public:
    TOrvConsultaCPNJData &GetData() { return data_; }
    // Runs the query: a negative result raises its message; an unsuccessful query that the
    // user did not abandon shows "Não foi possível realizar a consulta." with the message.
    void Lookup(QWidget *window = nullptr);
    void SetTimeLimitMs(int ms) { timeLimitMs_ = ms; }

private:
    TOrvConsultaCPNJData data_;
    int timeLimitMs_ = kCnpjLookupTimeLimitMs;
};

} // namespace tarvix
