#pragma once
// The main data module: the shared data sets that the registry, tax and payroll windows edit,
// and the services many features share: the HTTP client set-up, the portal-readiness test, the
// attachment size limits, the SEFIP worker categories and movement codes, the options reader
// and the movement import dispatcher.
//
// One instance, the global dmTarvix, made at start-up right after dmCommon (whose client lookup
// is the master of every per-client data set here).

#include <QFlags>
#include <QString>
#include <QStringList>

#include <memory>

#include "framework/data/cls_data_module.h"
#include "platform/data/fields.h"
#include "registry/attachments/attachment_host.h"
#include "registry/attachments/attachment_store.h"
#include "registry/core/movement_import.h"
#include "registry/core/options.h"
#include "registry/core/upload_queue.h"

class QPlainTextEdit;
class QWidget;

namespace tarvix {

class TCmDataSet;
class TCmDataSource;
class TCmIBSQL;
class TDataSet;
class TOrvMemoryData;
struct THttpRequestOptions;

// The origins of the month's taxes that IMPOSTO_DISPONIVEL shows.
enum class TTaxOrigin { Digitado = 1, Importado = 2, Capturado = 4 };
Q_DECLARE_FLAGS(TTaxOrigins, TTaxOrigin)
Q_DECLARE_OPERATORS_FOR_FLAGS(TTaxOrigins)

class TdmTarvix : public TClsDataModule, public IAttachmentStoreHost {
    Q_OBJECT
public:
    explicit TdmTarvix(QObject *owner = nullptr);
    ~TdmTarvix() override;

    // ---- data sets (each with its data source "ds" + name)
    TCmDataSet *IMPOSTO = nullptr;
    TCmDataSet *TARVIX_USUARIO = nullptr;
    TCmDataSet *GRUPO_CAE = nullptr;
    TCmDataSet *GRUPO_ISS = nullptr;
    TCmDataSet *VENCIMENTO_CAE = nullptr;
    TCmDataSet *VENCIMENTO_ISS = nullptr;
    TCmDataSet *VENCIMENTO = nullptr;
    TCmDataSet *IMPOSTO_DISPONIVEL = nullptr;
    TCmDataSet *CLIENTE_IMPOSTO = nullptr;
    TCmDataSet *CLIENTE_COMPLEMENTO = nullptr;
    TCmDataSet *GRUPO_AUT = nullptr;
    TCmDataSet *GRUPO_AUT_IMP = nullptr;
    TCmDataSet *GRUPO_AUT_USU = nullptr;
    TCmDataSet *ANEXO = nullptr;
    TCmDataSet *PROC = nullptr;
    TCmDataSet *PROCESSO = nullptr;
    TCmDataSet *PROCESSO_EVE = nullptr;
    TCmDataSet *PROC_SCRIPT = nullptr;
    TCmDataSet *PROCESSO_SCRIPT = nullptr;
    TCmDataSet *FERIADO = nullptr;
    TCmDataSet *FUNCIONARIO = nullptr;
    TCmDataSet *EVENTO_FOLHA = nullptr;
    TCmDataSet *CLIENTE_EVENTO = nullptr;
    TCmDataSource *dsGRUPO_CAE = nullptr;
    TCmDataSource *dsGRUPO_AUT = nullptr;
    TCmDataSource *dsPROC = nullptr;
    TCmDataSource *dsPROCESSO = nullptr;
    TCmDataSource *dsGRUPO_ISS = nullptr;

    // ---- other components
    TCmIBSQL *SQL = nullptr;                // a statement the attachment deletions reuse
    TOrvMemoryData *PROTOCOLOS = nullptr;   // e-Protocols handed to the signature thread
    TCmDataSource *dsPROTOCOLOS = nullptr;
    TCmDataSource *dsFERIADO = nullptr;

    // ---- origin filter of IMPOSTO_DISPONIVEL ({Digitado} at creation)
    TTaxOrigins TaxOriginFilter() const { return originFilter_; }
    void SetTaxOriginFilter(TTaxOrigins origins) { originFilter_ = origins; }

    // ---- services
    // Prepares the request options for the portal or the maker's services: "connection.ini"
    // [HTTP] VERSION ("HTTP 1.1" / "HTTP 1.0", exact), the proxy when USA_PROXY is on, and a
    // connect time-out of 20 s. A portal address in plain http (other than loopback) is
    // written to the log as a warning, once.
    void ConfigureHttpClient(const TOption &option, THttpRequestOptions &client);
    static bool IsWebExportConfigured(const TOption &option);
    // The largest attachment in bytes, of a tax and of a file of the file manager.
    int GetTaxAttachmentLimit() override;
    int GetFileAttachmentLimit() override;
    static QString WorkerCategoryToGroup(const QString &category);
    static QString GroupToWorkerCategory(const QString &category, const QString &group);
    // The text of a SEFIP movement code (exact, upper case); empty for unknown codes.
    static QString SefipMovementText(const QString &code);
    static QString WorkerGroupName(const QString &group);
    // The stored columns of an employee (FUNCIONARIO) in the field notation of DeclareFields;
    // each data set over the table adds its own calculated fields.
    static QStringList EmployeeFieldList();
    // The labels of an employee's and of a payroll event's fields, for every data set of them.
    static QList<TFieldLabel> EmployeeFieldLabels();
    static QList<TFieldLabel> PayrollEventFieldLabels();

    // Fills `option` from the stored options; a failed read raises (see ReadOptionsFrom).
    void ReadOptions(TOption &option);

    // Imports a client's month from the office's source system (DIR_SISTEMA).
    void ImportMovement(QObject *form, TInfoImportMov info, QPlainTextEdit *log, TDataSet *data);
    // What the host hands an importer library ("libImpordex.so", "libVendrel.so"): the office
    // connection of "connection.ini" (OFFICE_DATABASE, OFFICE_USER, OFFICE_PASSWORD) and the
    // source system's options, passwords deciphered.
    QList<QPair<QString, QString>> ImporterLibraryOptions(const QString &libraryFile);
    // Set by the tax subsystem: loads the holiday cache before each import.
    std::function<void()> LoadHolidays;

    // ---- attachment store: every document of a tax or of the file manager, packed in ANEXO
    TAttachmentStore &Attachments() { return *attachments_; }
    void AddAttachment(int userId, const QString &path, TInfoAnexo &info, bool isTax, const QDate &expiry,
                       TOrvIBTransaction *transaction)
    {
        attachments_->AddAttachment(userId, path, info, isTax, expiry, transaction);
    }
    void AddAttachmentWithExpiry(int userId, const QString &path, TInfoAnexo &info, TOrvIBTransaction *transaction)
    {
        attachments_->AddAttachmentWithExpiry(userId, path, info, transaction);
    }
    void ExtractAttachment(int anexoId, const QString &path, QByteArray *stream, TOrvIBTransaction *transaction,
                           TOrvIBDatabase *database, bool unpack)
    {
        attachments_->ExtractAttachment(anexoId, path, stream, transaction, database, unpack);
    }
    bool DeleteAttachment(int anexoId, TOrvIBTransaction *transaction)
    {
        return attachments_->DeleteAttachment(anexoId, transaction);
    }
    void DeleteFileRecord(int arquivoId, int anexoId, TOrvIBTransaction *transaction)
    {
        attachments_->DeleteFileRecord(arquivoId, anexoId, transaction);
    }
    // The portal password is the option SENHA_EXP, deciphered by ReadOptions.
    int DeleteWebFile(const QString &url, int arquivoId, TOrvIBTransaction *transaction, const TOption &option,
                      bool withBatch, const QString &formName = QStringLiteral("frmLancamentoFatura"))
    {
        return attachments_->DeleteWebFile(url, arquivoId, transaction, option.Exportacao.SENHA_EXP, withBatch,
                                           formName);
    }
    QStringList ExportClientAttachments(int clientId, const QString &folder, bool files, bool taxes)
    {
        return attachments_->ExportClientAttachments(clientId, folder, files, taxes);
    }
    // The portal library hands its delete sender here; none until then.
    void SetPortalFileDeleter(IPortalFileDeleter *deleter) { portalDeleter_ = deleter; }
    int AttachmentExpiryOption() override;
    IPortalFileDeleter *PortalFileDeleter() override { return portalDeleter_; }

    // The upload queue ("Central Upload") this module created through the portal library's
    // factory; the null queue when the program has no portal library.
    IUploadQueue &UploadCenter() { return uploadQueue_ ? *uploadQueue_ : UploadQueue(); }

    // An office parameter (module "8", no user); a failed read raises.
    QString OfficeParam(const QString &name);

protected:
    void DoCreate() override;

private:
    int AttachmentLimit(const QString &limitParam);
    void BuildDataSets();
    void BindEvents();

    TTaxOrigins originFilter_ = TTaxOrigin::Digitado;
    bool plainHttpWarned_ = false;
    std::unique_ptr<TAttachmentStore> attachments_;
    IPortalFileDeleter *portalDeleter_ = nullptr;
    std::unique_ptr<IUploadQueue> uploadQueue_;
};

// The main data module while it exists.
extern TdmTarvix *dmTarvix;

} // namespace tarvix
