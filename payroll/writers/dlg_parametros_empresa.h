#pragma once
// The export dialogs that ask the client's company code in the payroll system: Advanced
// (SHSoft), Datamace and Senior, which also asks the month's calculation code. The code is
// kept per client and the calculation code per month, one for all clients; both are stored
// without a log.

#include <QDate>

#include "forms/base/hint_forms.h"

namespace tarvix {

class TCmLabel;
class TCmTavinCustom;
class TCmTavinDate;
class TCmTavinEdit;

class TfrmParametrosEmpresa : public TClsCustomDialog {
    Q_OBJECT
public:
    // `prefixo` + client code names the stored company code.
    TfrmParametrosEmpresa(QWidget *owner, const QString &caption, const QString &prefixo);

    TCmTavinEdit *edtCodigoEmpresa = nullptr;
    TCmTavinEdit *edtRazaoSocial = nullptr;
    TCmTavinEdit *edtCodigoExportacao = nullptr;

    void SetCodigoEmpresa(const QString &codigo);
    void SetRazaoSocial(const QString &nome);
    // The typed code as it stands, or the client's own code when it is empty or blanks.
    QString GetCodigoExportacao() const;
    virtual void GravarParametros();
    void btnOKClick();

protected:
    void FormClose(TCloseAction &action) override;
    // A new captioned edit on the next row of the dialog's grid.
    TCmTavinEdit *AdicionarEdit(const char *name, const QString &caption);
    // `edit` with its caption on the next row.
    void AdicionarCampo(const char *name, const QString &caption, TCmTavinCustom *edit);
    QString ParametroCodigo() const { return prefixo_ + codigoEmpresa_; }

private:
    QString prefixo_;
    QString codigoEmpresa_;
    bool respondido_ = false; // "Continuar" stored the answers, or the user went on without them
};

class TfrmParametrosSHSoft : public TfrmParametrosEmpresa {
    Q_OBJECT
public:
    explicit TfrmParametrosSHSoft(QWidget *owner = nullptr);
};

class TfrmParametrosDatamace : public TfrmParametrosEmpresa {
    Q_OBJECT
public:
    explicit TfrmParametrosDatamace(QWidget *owner = nullptr);
};

class TfrmParametrosSenior : public TfrmParametrosEmpresa {
    Q_OBJECT
public:
    explicit TfrmParametrosSenior(QWidget *owner = nullptr);

    TCmTavinDate *edtCompetencia = nullptr;
    TCmTavinEdit *edtCodigoCalculoExportacao = nullptr;

    void SetCompetencia(const QDate &date);
    QString GetCodigoCalculo() const;
    void GravarParametros() override;

protected:
    void FormShow() override;

private:
    QString ParametroCalculo() const;

    QDate competencia_;
};

} // namespace tarvix
