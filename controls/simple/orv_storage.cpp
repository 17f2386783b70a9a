/*
 * Keeps window placement and named widget properties as text in an ini file, and cuts single cells
 * out of a picture grid. Saving goes from the form, through a lookup of the object by name and a
 * property read, to a string in the form's section; restoring walks the same entries the other
 * way. Both use one QSettings object, opened at first use and dropped when the file name changes.
 * Form and storage are held by guarded pointers, so a call after either is gone does nothing.
 */
#include "controls/simple/orv_storage.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSplitter>
#include <QStandardPaths>

namespace tarvix {

QString TOrvAppIniFileStorage::FileName() const
{
    if (!fileName_.isEmpty())
        return fileName_;
    // Only the last extension is cut off: "app.v2.exe" gives "app.v2.ini".
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath((name.isEmpty() ? QStringLiteral("Tarvix") : name) + QStringLiteral(".ini"));
}

void TOrvAppIniFileStorage::SetFileName(const QString &fileName)
{
    fileName_ = fileName;
    // Makes the next access open the new name; without this, reads and writes would go on in the
    // old file.
    settings_.reset();
}

QSettings &TOrvAppIniFileStorage::settings() const
{
    if (!settings_)
        settings_ = std::make_unique<QSettings>(FileName(), QSettings::IniFormat);
    return *settings_;
}

QString TOrvAppIniFileStorage::ReadString(const QString &path, const QString &key, const QString &fallback) const
{
    return settings().value(path + QLatin1Char('/') + key, fallback).toString();
}

void TOrvAppIniFileStorage::WriteString(const QString &path, const QString &key, const QString &value)
{
    settings().setValue(path + QLatin1Char('/') + key, value);
    // Pushes the value to the file at once instead of leaving it to the delayed write of
    // QSettings.
    settings().sync();
}

int TOrvAppIniFileStorage::ReadInteger(const QString &path, const QString &key, int fallback) const
{
    bool ok = false;
    // A missing key gives an empty string, which fails toInt just as "12a" does, so both end in
    // the fallback.
    const int v = settings().value(path + QLatin1Char('/') + key).toString().toInt(&ok);
    return ok ? v : fallback;
}

void TOrvAppIniFileStorage::WriteInteger(const QString &path, const QString &key, int value)
{
    WriteString(path, key, QString::number(value));
}

void TOrvAppIniFileStorage::DeleteValue(const QString &path, const QString &key)
{
    settings().remove(path + QLatin1Char('/') + key);
    settings().sync();
}

TOrvFormStorage::TOrvFormStorage(QWidget *form) : TComponent(form), form_(form) {}

QObject *TOrvFormStorage::findTarget(const QString &objectName) const
{
    if (!form_)
        return nullptr;
    if (objectName.isEmpty() || objectName.compare(form_->objectName(), Qt::CaseInsensitive) == 0)
        return form_;
    // Searches every depth below the form; when several names match, the first one found is used.
    for (QObject *o : form_->findChildren<QObject *>())
        if (o->objectName().compare(objectName, Qt::CaseInsensitive) == 0)
            return o;
    return nullptr;
}

namespace {

// The geometry properties are read and written on widgets directly; others through Qt's
// property system.
QVariant readProp(QObject *o, const QString &prop)
{
    if (auto *w = qobject_cast<QWidget *>(o)) {
        const QString p = prop.toLower();
        if (p == QLatin1String("height")) return w->height();
        if (p == QLatin1String("width")) return w->width();
        if (p == QLatin1String("left")) return w->x();
        if (p == QLatin1String("top")) return w->y();
        // Asks whether the widget would show if its parent did. Saving can run while the form is
        // hidden, when isVisible would be false for all its children.
        if (p == QLatin1String("visible")) return w->isVisibleTo(w->parentWidget());
    }
    return o->property(prop.toUtf8().constData());
}

// A pane of a splitter along that direction takes its size through the splitter, which lays its
// panes out itself; the other panes share the rest as they shared it before.
bool resizeSplitterPane(QWidget *pane, Qt::Orientation along, int size)
{
    auto *splitter = qobject_cast<QSplitter *>(pane->parentWidget());
    const int index = splitter ? splitter->indexOf(pane) : -1;
    // False sends the caller on to a plain resize. Requiring two panes also keeps the division by
    // count - 1 below from dividing by zero.
    if (index < 0 || splitter->orientation() != along || splitter->count() < 2)
        return false;
    QList<int> sizes = splitter->sizes();
    const int length = (along == Qt::Horizontal ? splitter->width() : splitter->height())
                       - splitter->handleWidth() * (splitter->count() - 1);
    size = std::clamp(size, 0, std::max(0, length));
    int others = 0;
    for (int i = 0; i < sizes.size(); ++i)
        if (i != index)
            others += sizes.at(i);
    const int rest = length - size;
    // With 300 pixels for panes of 100, 50 and 150, setting the first to 180 leaves 120 for two
    // that held 200: they get 120 * 50 / 200 = 30 and 120 * 150 / 200 = 90. The product is taken
    // in 64 bits against overflow. If the others are all at zero there is no ratio to keep, so
    // they share evenly.
    for (int i = 0; i < sizes.size(); ++i)
        if (i != index)
            sizes[i] = others > 0 ? int(qint64(rest) * sizes.at(i) / others) : rest / (splitter->count() - 1);
    sizes[index] = size;
    splitter->setSizes(sizes);
    return true;
}

void writeProp(QObject *o, const QString &prop, const QString &value)
{
    if (auto *w = qobject_cast<QWidget *>(o)) {
        const QString p = prop.toLower();
        bool ok = false;
        const int n = value.toInt(&ok);
        if ((p == QLatin1String("height") || p == QLatin1String("width")) && ok
            && resizeSplitterPane(w, p == QLatin1String("width") ? Qt::Horizontal : Qt::Vertical, n))
            return;
        // Equal minimum and maximum heights would hold the widget at its old height, so the fixed
        // height itself is moved.
        if (p == QLatin1String("height") && ok) { w->resize(w->width(), n); if (w->minimumHeight() == w->maximumHeight()) w->setFixedHeight(n); return; }
        if (p == QLatin1String("width") && ok) { w->resize(n, w->height()); if (w->minimumWidth() == w->maximumWidth()) w->setFixedWidth(n); return; }
        if (p == QLatin1String("left") && ok) { w->move(n, w->y()); return; }
        if (p == QLatin1String("top") && ok) { w->move(w->x(), n); return; }
        if (p == QLatin1String("visible")) { w->setVisible(value == QLatin1String("true") || value == QLatin1String("1")); return; }
    }
    const QByteArray name = prop.toUtf8();
    // setProperty on an undeclared name would create a dynamic property. This lookup heeds case,
    // unlike the geometry names above.
    if (o->metaObject()->indexOfProperty(name.constData()) >= 0)
        o->setProperty(name.constData(), value);
}

} // namespace

void TOrvFormStorage::SaveFormPlacement()
{
    if (!active_ || !storage_ || !form_)
        return;
    if (storePlacement_) {
        storage_->WriteInteger(path_, QStringLiteral("Left"), form_->x());
        storage_->WriteInteger(path_, QStringLiteral("Top"), form_->y());
        storage_->WriteInteger(path_, QStringLiteral("Width"), form_->width());
        storage_->WriteInteger(path_, QStringLiteral("Height"), form_->height());
    }
    for (const QString &entry : storedProps_) {
        const qsizetype dot = entry.lastIndexOf(QLatin1Char('.'));
        // "pnlObs.Height" has its dot at 6, giving target "pnlObs" and property "Height". Without
        // a dot, mid(0) below takes the whole entry as a property of the form.
        QObject *target = findTarget(dot < 0 ? QString() : entry.left(dot));
        if (!target)
            continue;
        const QVariant v = readProp(target, entry.mid(dot + 1));
        if (v.isValid())
            storage_->WriteString(path_, entry, v.toString());
    }
}

void TOrvFormStorage::RestoreFormPlacement()
{
    if (!active_ || !storage_ || !form_)
        return;
    if (storePlacement_) {
        const int w = storage_->ReadInteger(path_, QStringLiteral("Width"), -1);
        const int h = storage_->ReadInteger(path_, QStringLiteral("Height"), -1);
        if (w > 0 && h > 0)
            form_->resize(w, h);
        // INT_MIN marks a missing value because negative positions are real, for instance on a
        // screen left of the main one.
        const int x = storage_->ReadInteger(path_, QStringLiteral("Left"), INT_MIN);
        const int y = storage_->ReadInteger(path_, QStringLiteral("Top"), INT_MIN);
        if (x != INT_MIN && y != INT_MIN)
            form_->move(x, y);
    }
    for (const QString &entry : storedProps_) {
        const QString value = storage_->ReadString(path_, entry);
        // An absent value and a stored empty text look the same here; both leave the property as
        // it is.
        if (value.isEmpty())
            continue;
        const qsizetype dot = entry.lastIndexOf(QLatin1Char('.'));
        if (QObject *target = findTarget(dot < 0 ? QString() : entry.left(dot)))
            writeProp(target, entry.mid(dot + 1), value);
    }
}

QPixmap TOrvPicClip::GraphicCell(int index) const
{
    if (picture_.isNull() || index < 0 || index >= rows_ * cols_)
        return {};
    const int w = CellWidth();
    const int h = CellHeight();
    // In a grid of 4 columns, index 5 is column 5 % 4 = 1 and row 5 / 4 = 1, both counted from 0.
    return picture_.copy((index % cols_) * w, (index / cols_) * h, w, h);
}

} // namespace tarvix
