#pragma once
// What every control of the TCm family carries: the owner commands that the editing areas read,
// and a hook chain that lets other objects (caption labels, drop-down lists) see the control's
// events before the control does.

#include <QEvent>
#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace tarvix {

enum TOrvOwnerCommand {
    ocDoControl = 0x1,      // takes part in the area's enable walk and the command-button enabling
    ocVerticalArrow = 0x2,  // stored only
    ocInsertOnly = 0x4,     // editable inside an area only while inserting
    ocInverseBehave = 0x8,  // enabled exactly when the area is not editable
};
Q_DECLARE_FLAGS(TOrvOwnerCommands, TOrvOwnerCommand)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOrvOwnerCommands)

// A hook sees the event before the control; returning true consumes it (later hooks and the
// control do not see it).
using TCmHook = std::function<bool(QEvent *)>;
using TCmHookHandle = quint64;

class TCommonProperties : public QObject {
    Q_OBJECT
public:
    // Installs itself on `control` and is freed with it.
    explicit TCommonProperties(QWidget *control);
    ~TCommonProperties() override;

    QWidget *Control() const { return control_; }
    TOrvOwnerCommands OwnerCommands() const { return ownerCommands_; }
    void SetOwnerCommands(TOrvOwnerCommands commands) { ownerCommands_ = commands; }

    TCmHookHandle AddHook(TCmHook hook);
    // Unknown or already removed handles are ignored.
    void RemoveHook(TCmHookHandle handle);
    int HookCount() const { return int(hooks_.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct HookRecord {
        TCmHookHandle handle;
        TCmHook hook;
    };
    QPointer<QWidget> control_;
    TOrvOwnerCommands ownerCommands_ = ocDoControl;
    std::vector<std::shared_ptr<HookRecord>> hooks_;
    TCmHookHandle nextHandle_ = 1;
};

// Controls of the family implement this; others answer nullptr from CommonPropertiesOf.
class ICmControl {
public:
    virtual ~ICmControl() = default;
    virtual TCommonProperties *CommonProperties() const = 0;
};

TCommonProperties *CommonPropertiesOf(const QObject *control);

// Hints are "short|long": the tooltip shows the short part, the status bar the long part.
void SetControlHint(QWidget *control, const QString &hint);
QString ControlHint(const QWidget *control);
QString GetShortHint(const QString &hint);
QString GetLongHint(const QString &hint);

} // namespace tarvix
