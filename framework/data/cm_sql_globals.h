#pragma once
// The user context of the running program: who is logged in, in which module, the working
// reference date, and the data sets registered with it. One instance, owned by the connection
// module; only the user-interface thread reads or writes it.

#include <memory>

#include <QList>
#include <QString>
#include <QStringList>

#include "framework/data/data_atual.h"
#include "platform/core/component.h"

namespace tarvix {

class TCmDataSet;

class TCmSQLGlobals : public TComponent {
    Q_OBJECT
public:
    explicit TCmSQLGlobals(QObject *owner = nullptr);
    ~TCmSQLGlobals() override; // the registered data sets forget it

    TDataAtual &DataAtual() { return *dataAtual_; }
    const TDataAtual &DataAtual() const { return *dataAtual_; }

    QString FirstName() const { return firstName_; }
    void SetFirstName(const QString &v) { firstName_ = v; }
    QString LastName() const { return lastName_; }
    void SetLastName(const QString &v) { lastName_ = v; }
    bool IsSupervisor() const { return isSupervisor_; }
    void SetIsSupervisor(bool v) { isSupervisor_ = v; }
    QString Usuario() const { return usuario_; }
    void SetUsuario(const QString &v) { usuario_ = v; }
    int UsuarioID() const { return usuarioID_; }
    void SetUsuarioID(int v) { usuarioID_ = v; }
    QString Modulo() const { return modulo_; }
    void SetModulo(const QString &v) { modulo_ = v; }
    int ModuloID() const { return moduloID_; }
    void SetModuloID(int v) { moduloID_ = v; }
    // The module numbers the user belongs to.
    QStringList &UserModules() { return userModules_; }
    const QStringList &UserModules() const { return userModules_; }
    // " - (dd/mm/yyyy)" of the working date, empty while it is not after 30/12/1899.
    QString CaptionSuffix() const { return captionSuffix_; }

    void RegisterDataSet(TCmDataSet *dataSet);
    void UnregisterDataSet(TCmDataSet *dataSet);
    int DataSetCount() const { return int(dataSets_.size()); }
    TCmDataSet *DataSets(int index) const { return dataSets_.value(index); }

    // Rebuilds CaptionSuffix and posts the re-title message to every top-level window whose
    // Tag is not 1.
    void DateChanged();

private:
    std::unique_ptr<TDataAtual> dataAtual_;
    QString firstName_, lastName_, usuario_, modulo_;
    bool isSupervisor_ = false;
    int usuarioID_ = 0;
    int moduloID_ = 0;
    QStringList userModules_;
    QString captionSuffix_;
    QList<TCmDataSet *> dataSets_;
};

} // namespace tarvix
