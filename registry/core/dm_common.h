#pragma once
// The client data module: the client register's data set, the client lookup whose current row
// is the program's current client, the office's own company row and a few shared registers,
// with the display rules of clients' documents, telephones and addresses.
//
// One instance, the global dmCommon, made at start-up before the main data module.

#include <functional>

#include <QHash>
#include <QString>

#include "framework/data/cls_data_module.h"
#include "platform/data/fields.h"

namespace tarvix {

class TCmDataSet;
class TCmDataSource;
class TDataSet;
class TField;

// The document of a client as shown (displayText) or edited, by the data set's TIPOPESSOA:
// kind 1 the first 11 digits as "999.999.999-99", kind 2 the first 14 as "99.999.999/9999-99"
// (an alphanumeric CNPJ in the same places, letters upper-cased), any other kind the text
// unchanged; a field without digits (for a CNPJ, without letters or digits) shows nothing.
// Serves every CNPJ/CPF field of a data set that has a TIPOPESSOA field, and every export
// that writes a client's document.
QString ClientDocumentText(TField *field, bool displayText);
// The displayed text of a stored document of the given kind (what the portal export sends).
QString ClientDocumentText(int kind, const QString &text);
// What typing `text` stores: kind 1 the first 11 digits, kind 2 the first 14 letters and
// digits (upper case; a numeric CNPJ keeps its digits only), kind 3 the text as typed; any
// other kind stores nothing (false).
bool ClientDocumentToStore(int kind, const QString &text, QString &stored);
// A DDD as stored: trimmed, right-aligned in three characters.
QString AlignDDD(const QString &text);

// The display labels of the client columns: those of the register's data set, or (lookup) of
// the client look-up, whose telephones read "Telefone"/"Fax" and whose postal columns name the
// postal address. Find windows, selectors, grids and change logs show these.
QHash<QString, QString> ClientFieldLabels(bool lookup);
// The responsible person's R.G. as the look-up shows it ("99.999.999->a;0; ").
QString ClientRGText(const QString &stored);
// Gives the client columns of a data set their labels (and the look-up's R.G. its mask).
void ApplyClientFieldLabels(TDataSet *dataSet, bool lookup);
// The labels of a client's configuration (its taxes' groups, its access, its payroll notes), as
// "Configuração Clientes" captions them, for every data set of clients.
QList<TFieldLabel> ClientConfigFieldLabels();
// Puts a client data set's columns in the register's order (the search and find windows show
// them so); other columns follow in the table's order.
void OrderClientFields(TDataSet *dataSet);
// The register's labelled columns in its order, ";"-separated: what its search window lists.
QString ClientSearchFields();
// The columns a client find window and a window's client selector list, ";"-separated.
QString ClientLookupFields();

class TdmCommon : public TClsDataModule {
    Q_OBJECT
public:
    explicit TdmCommon(QObject *owner = nullptr);
    ~TdmCommon() override;

    TCmDataSet *CLIENTE = nullptr;
    TCmDataSet *UNIDADE = nullptr;
    TCmDataSet *BANCO = nullptr;
    TCmDataSet *CONTA_CORRENTE = nullptr;
    TCmDataSet *DADOS_EMPRESA = nullptr;
    TCmDataSet *PRODUTO = nullptr;
    TCmDataSet *FORNECEDOR = nullptr;
    TCmDataSet *CLIENTE_LKP = nullptr;
    TCmDataSet *FORNECEDOR_LKP = nullptr;
    TCmDataSource *dsCLIENTE = nullptr;
    TCmDataSource *dsUNIDADE = nullptr;
    TCmDataSource *dsBANCO = nullptr;
    TCmDataSource *dsCONTA_CORRENTE = nullptr;
    TCmDataSource *dsDADOS_EMPRESA = nullptr;
    TCmDataSource *dsPRODUTO = nullptr;
    TCmDataSource *dsFORNECEDOR = nullptr;
    TCmDataSource *dsCLIENTE_LKP = nullptr;

    // The client register sets it while open: the person kind of a client was read or set.
    std::function<void(TField *)> OnTipoPessoa;

    // The current client: the ID of CLIENTE_LKP's row, 0 when there is none.
    int CurrentClientID() const;

    // Push (true) or pop (false) the filter that hides deactivated clients in CLIENTE_LKP. The
    // filter is on while pushes outnumber pops; the client current when it turns on stays
    // visible even when deactivated, so no window loses the row it shows.
    void SetActiveClientsOnly(bool active);
    bool ActiveClientsOnly() const { return filterOn_; }
    int ActiveClientsCounter() const { return filterCounter_; }

    // The address line of the field's data set: ENDERECO, ", " NUMERO, " - " COMPLEMENTO.
    static QString FormatEndereco(TField *field);
    // "(" DDD ") " when the field's "_DDD" field is not blank, then the number when it has digits.
    static QString FormatTelefone(TField *field);

    // Key filters for edits: true when the key is accepted; a refused key is cleared (0)
    // unless keepKey.
    static bool IsControlKey(QChar &key, bool keepKey);
    static bool DigitKeyOnly(QChar &key, bool keepKey);
    static bool LetterKeyOnly(QChar &key, bool keepKey);

    // Whether the schema has this product's version row (VERSAO 8); read at creation.
    bool HasProductSchema() const { return hasProductSchema_; }

protected:
    void DoCreate() override;

private:
    void AttachClientFieldEvents(TDataSet *dataSet);
    void AttachPostalFallback(TDataSet *dataSet);

    int filterCounter_ = 0;
    bool filterOn_ = false;
    int filterKeepID_ = 0;
    bool hasProductSchema_ = false;
};

// The client data module while it exists.
extern TdmCommon *dmCommon;

} // namespace tarvix
