#pragma once
// The export dialogs that ask how hours are written (centesimal or sexagesimal): Contmatic,
// Sage (the Folhamatic export) and Domínio, which also asks the description of self-employed
// work. Each keeps its answers as stored parameters and logs every change.

#include "forms/base/hint_forms.h"

class QGroupBox;

namespace tarvix {

class TCmLabel;
class TCmRadioGroup;
class TCmTavinEdit;

class TfrmParametrosHoras : public TClsCustomDialog {
    Q_OBJECT
public:
    TfrmParametrosHoras(QWidget *owner, const QString &caption, const QString &parametro);

    TCmRadioGroup *rgbExportar = nullptr;

    // 0: centesimal; any other: sexagesimal.
    bool Centesimal() const;

    virtual void CarregarParametros();
    virtual void GravarParametros();
    void btnOKClick();

protected:
    void FormShow() override;
    void FormClose(TCloseAction &action) override;

private:
    QString parametro_;
    bool respondido_ = false; // "Continuar" stored the answers, or the user went on without them
};

class TfrmParametrosContmatic : public TfrmParametrosHoras {
    Q_OBJECT
public:
    explicit TfrmParametrosContmatic(QWidget *owner = nullptr);
};

class TfrmParametrosSage : public TfrmParametrosHoras {
    Q_OBJECT
public:
    explicit TfrmParametrosSage(QWidget *owner = nullptr);
};

class TfrmParametrosDominio : public TfrmParametrosHoras {
    Q_OBJECT
public:
    explicit TfrmParametrosDominio(QWidget *owner = nullptr);

    QGroupBox *gbRPA = nullptr;
    TCmLabel *lblDescricaoAtividadeRPA = nullptr;
    TCmTavinEdit *edDescricaoAtividadeRPA = nullptr;

    // The first 100 characters of the description.
    QString DescricaoAtividadeRPA() const;

    void CarregarParametros() override;
    void GravarParametros() override;
};

} // namespace tarvix
