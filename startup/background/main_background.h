#pragma once
// The main window's background work and the window messages it receives.
//
// TfrmMainMenu owns one TMainBackground (its child object). From its FormShow the window runs
// its own steps (upload queue panel, menu rules) and calls FormShow here, which reads the
// options and starts the background work: the bounce check, the update check with the
// companion-program checks, and the protocol-signature check. The window forwards its window
// messages to WindowMessage: WM_USER + 5000 (show or hide the upload queue), + 7000 (bounced
// e-mails) and + 2001 (unsent e-Protocols) are handled here; WM_USER + 101 is left to the form
// base, which re-titles every form.
//
// The windows and data modules of the feature libraries (upload queue, protocol search,
// bounce check, protocol-signature thread, options reader) reach this class through the hooks
// below, which the main window sets from MainWindowHooks() (main_window_hooks.h); the office
// data come from the main window's own read. A hook left empty makes its step do nothing.

#include <atomic>
#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QObject>
#include <QPointer>
#include <QString>

#include "framework/ui/window_messages.h"

class QWidget;

namespace tarvix {

class TCmMSNPopUp;

namespace WindowMessage {
constexpr int BouncedEmails = User + 7000;     // wParam: count of bounced e-mails
constexpr int UnsentProtocols = User + 2001;   // wParam above 0: e-Protocols neither signed nor sent
} // namespace WindowMessage

// The parts of the office options (TOption) that the background work reads.
struct TBackgroundProxy {
    bool Use = false;       // USA_PROXY
    bool BasicAuth = false; // PROXY_AUTH
    QString Server;
    int Port = 0;
    QString User;
    QString Password;
};

struct TBackgroundOptions {
    QString PortalAddress; // CHAVE_EXP: the portal's base address
    TBackgroundProxy Proxy;
};

// The office's own row and e-mail parameter, for the suggestion and services pages.
struct TOfficeContact {
    QString RazaoSocial;
    QString Email; // the parameter DADOS_EMAIL
    QString Telefone;
    QString Cnpj;
};

class TMainBackground : public QObject {
    Q_OBJECT
public:
    // The maker's pages (left to the installation; these are the defaults).
    static QString DefaultUpdateServiceAddress();
    static QString DefaultSuggestionPage();

    explicit TMainBackground(QWidget *mainWindow);
    ~TMainBackground() override;

    // ---- hooks set by the main window
    std::function<TBackgroundOptions()> ReadOptions;
    // The upload queue window of the main data module.
    std::function<void()> ShowUploadQueue;
    std::function<void()> CloseUploadQueue;
    // The protocol search window (TfrmPesquisaProtocolo): open now? Open it (routine 4 checked,
    // first period choice, "not sent" ticked).
    std::function<bool()> IsProtocolSearchOpen;
    std::function<void()> OpenProtocolSearch;
    // FormShow steps 4 and 6: the bounce-check data module and the protocol-signature thread.
    std::function<void(const TBackgroundOptions &)> StartBounceCheck;
    std::function<void(const TBackgroundOptions &)> StartProtocolSignatureCheck;
    // CheckUserPermission for a routine number (the no-permission dialog is its business).
    std::function<bool(int routine)> CheckUserPermission;
    // The user context's module and user ids.
    std::function<int()> ModuleId;
    std::function<int()> UserId;
    // The office's row (DADOS_EMPRESA) and DADOS_EMAIL; raises on a database error.
    std::function<TOfficeContact()> ReadOfficeContact;
    // Opens a page in the browser; OpenURL by default (tests catch the address here).
    std::function<bool(const QString &)> OpenPage;
    // Posts the form to the portal and returns the reply; raises on failure. Empty: the
    // built-in client with the options' proxy.
    std::function<QByteArray(const QString &url, const QList<QPair<QString, QString>> &fields)> PostForm;
    // Ends the program after an accepted update; QCoreApplication::exit by default.
    std::function<void()> TerminateProgram;

    // The status-bar button "[Mostrar]"/"[Esconder]" of the upload queue.
    void SetUploadButton(QAbstractButton *button);
    QAbstractButton *UploadButton() const { return uploadButton_; }

    QString UpdateServiceAddress() const { return updateServiceAddress_; }
    void SetUpdateServiceAddress(const QString &address) { updateServiceAddress_ = address; }
    QString SuggestionPage() const { return suggestionPage_; }
    void SetSuggestionPage(const QString &address) { suggestionPage_ = address; }
    // Whether FormShow starts the update thread (the tests start it themselves).
    void SetUpdateCheckEnabled(bool enabled) { updateCheckEnabled_ = enabled; }

    // Reads the options and starts the background work (once per window).
    void FormShow();
    const TBackgroundOptions &Options() const { return options_; }

    // WM_USER + 5000, 7000 and 2001; true when handled.
    bool WindowMessage(const TWindowMessageEvent &message);

    // The status-bar button: posts WM_USER + 5000 with 1 while it reads "[Mostrar]", else 0.
    void SpeedButtonUpClick();
    // "Abrir lista de emails bloquedos na Nuvem..." and the bounce pop-up's click.
    void AbrirListaBounce();
    // "Abrir lista de mensagens enviadas para Celular...".
    void AbrirMensagensCelular();
    // "Envie uma sugestão...".
    void EnviarSugestao();
    // The e-Protocol pop-up's click.
    void ProtocolPopupClick();

    // The work of the update thread (companion checks, then the update check), run here on the
    // calling thread.
    void AvisoAtualizacao();
    // Starts the update thread now (FormShow does it once).
    void StartUpdateCheck();
    bool UpdateStarted() const { return updateStarted_->load(); }

    TCmMSNPopUp *MSNPopup() const { return msnPopup_; }
    TCmMSNPopUp *MSNPopUpNotEmailProtocolo() const { return msnPopupProtocolo_; }

signals:
    // The update thread has ended (after the program was told to end, when an update started).
    void UpdateCheckFinished();

private:

    QWidget *mainWindow_;
    QPointer<QAbstractButton> uploadButton_;
    TCmMSNPopUp *msnPopup_ = nullptr;
    TCmMSNPopUp *msnPopupProtocolo_ = nullptr;
    TBackgroundOptions options_;
    QString updateServiceAddress_;
    QString suggestionPage_;
    bool updateCheckEnabled_ = true;
    bool shown_ = false;
    std::shared_ptr<std::atomic<bool>> updateStarted_ = std::make_shared<std::atomic<bool>>(false);
};

// The mobile-messages key: group 2 of the first "(<key>)(.*?)(</key>)" in the reply.
QString ExtractPortalKey(const QString &reply);
// The suggestion page's query "?empresa=...&email=...&telefone=...&documento=...", each value
// percent-encoded.
QString SuggestionQuery(const TOfficeContact &contact);

} // namespace tarvix
