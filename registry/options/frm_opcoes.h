#pragma once
// The options window "Opções": the source system of the importers (each system's settings in a
// small dialog of its own), the portal address and password, the tax-authorisation policy, the
// treatment of attachments and the proxy. It loads every control when shown and, on OK, writes
// each parameter whose value changed and logs the change.

#include <functional>
#include <map>
#include <vector>

#include <QHash>
#include <QString>

#include "framework/http/http_client.h"

#include "forms/base/hint_forms.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace tarvix {

class TOptionsStore;

// One control bound to one parameter: how it shows a stored value and what it stores, and the
// control itself, whose caption names the option to the user.
struct TOptionBinding {
    QString Parameter;
    std::function<void(const QString &)> Load;
    std::function<QString()> Value;
    QWidget *Field = nullptr;
};

// A source system's settings dialog ("Configuração Importação " + the system's name).
class TfrmOpcoesSistema : public TClsCustomDialog {
    Q_OBJECT
public:
    TfrmOpcoesSistema(QWidget *owner, const QString &objectName, const QString &systemName);

    QLineEdit *AddEdit(const QString &name, const QString &parameter, const QString &label, bool password = false);
    QCheckBox *AddCheck(const QString &name, const QString &parameter, const QString &caption);
    // A list edit: items "<code> - <text>"; stores the code, shows `fallback` for other values.
    QComboBox *AddList(const QString &name, const QString &parameter, const QString &label, const QStringList &items,
                       int fallback);
    QSpinBox *AddNumber(const QString &name, const QString &parameter, const QString &label);
    // A choice of items stored as the item index.
    QComboBox *AddIndexChoice(const QString &name, const QString &parameter, const QString &label,
                              const QStringList &items);
    // The Prosoft company list: PROSOFT_EMP0 .. PROSOFT_EMP9.
    QListWidget *AddCompanyList();
    QLabel *AddText(const QString &text);
    // "Construir linha de conexão...": edits `target`'s text as an ODBC connection string.
    QPushButton *AddBuildButton(QLineEdit *target);
    // Shows or hides a control together with its label.
    void SetRowVisible(QWidget *control, bool visible);

    const std::vector<TOptionBinding> &Bindings() const { return bindings_; }
    QLabel *LabelOf(QWidget *control) const;

    // Prosoft "Adicionar Empresa" with the number typed; false (with a message) when refused.
    bool AddCompany(const QString &number);
    // Prosoft "Excluir Empresa".
    void DeleteCompany();
    // Asks the company number; tests replace it.
    std::function<bool(QString &number)> AskCompanyNumber;

private:
    QWidget *Row(const QString &label, QWidget *control);

    std::vector<TOptionBinding> bindings_;
    std::map<QWidget *, QLabel *> labels_;
    QListWidget *companies_ = nullptr;
};

class TfrmOpcoes : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmOpcoes(QWidget *owner = nullptr);
    ~TfrmOpcoes() override;

    struct TSystem {
        QString Code;
        QRadioButton *Radio = nullptr;
        QPushButton *Configure = nullptr;
        TfrmOpcoesSistema *Dialog = nullptr;
    };

    QTabWidget *CmPageArea1 = nullptr;
    QButtonGroup *Systems = nullptr;
    QLineEdit *edtChave = nullptr;
    QLineEdit *edtSenha = nullptr;
    QPlainTextEdit *memURL2via = nullptr;
    QWidget *tabAutorizacao = nullptr;
    QCheckBox *chbGrupoAutorizacao = nullptr;
    QCheckBox *chbBloquearApuracao = nullptr;
    QListWidget *CmExtensao = nullptr;
    QComboBox *rgbExpira = nullptr;
    QCheckBox *chbAlterarLimite = nullptr;
    QLineEdit *edtLimiteImposto = nullptr;
    QLineEdit *edtLimiteArquivo = nullptr;
    QCheckBox *chbDefaultArquivo = nullptr;
    QCheckBox *chbUsaProxy = nullptr;
    QCheckBox *chbProxyAuth = nullptr;
    QLineEdit *edtEndereco = nullptr;
    QSpinBox *edtPorta = nullptr;
    QLineEdit *edtUser = nullptr;
    QLineEdit *edtPass = nullptr;

    const std::vector<TSystem> &SystemList() const { return systems_; }
    TfrmOpcoesSistema *SystemDialog(const QString &objectName) const;
    QRadioButton *SystemRadio(const QString &code) const;

    // Loads every control (FormShow does it).
    void LoadOptions();
    // Writes, in the window's order, only the parameters the user changed since the load.
    // Refuses, naming them, when another workstation changed one of those meanwhile (nothing
    // written; "Sim" reloads what the other saved and keeps the user's other changes): false.
    // Raises on a value that cannot be stored, before anything is written.
    bool SaveOptions();
    void btnOKClick();

    // Runs after a save so the main window re-evaluates its authorisation-group item.
    static std::function<void()> &AfterSave();

    // "Configurar...": asks the portal for a key and opens its notification-policy page.
    void CmButton1Click();
    QPushButton *CmButton1 = nullptr;
    // Opens an address in the browser (OpenURL); tests replace it.
    std::function<bool(const QString &)> OpenBrowser;

protected:
    void FormShow() override;

private:
    void BuildSystemsPage();
    void BuildWebPage();
    void BuildAuthorisationPage();
    void BuildAttachmentsPage();
    void BuildProxyPage();
    void BuildSystemDialogs();
    void UpdateConfigureButtons();
    void UpdateLimitEdits();
    QString SelectedSystem() const;
    // DIR_SISTEMA, the systems' dialogs and the pages, in saving order.
    std::vector<TOptionBinding> OptionBindings();
    // Loads one option into its control and takes it as what the window was opened with.
    void LoadOption(const TOptionBinding &binding, const QString &stored);
    // Brings in the options another workstation changed since the load; the user's changes
    // to the others stay on screen.
    void ReloadChangedOptions();

    std::vector<TSystem> systems_;
    THttpRequestOptions http_; // the window's own HTTP client settings
    std::vector<TOptionBinding> pageBindings_; // "Exportação Web" onwards, in saving order
    bool loaded_ = false;
    // Per parameter, as the window was loaded: the stored value and what its control gave back.
    QHash<QString, QString> loadedStored_, loadedShown_;
};

} // namespace tarvix
