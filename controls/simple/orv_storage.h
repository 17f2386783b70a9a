#pragma once
// Per-user storage of window properties: an ini file storage (sections and values), and the
// form storage that saves a window's placement and a list of named properties
// ("pnlObs.Height") and restores them when the window is used again.

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "platform/core/component.h"

namespace tarvix {

class TOrvAppIniFileStorage : public TComponent {
    Q_OBJECT
public:
    explicit TOrvAppIniFileStorage(QObject *owner = nullptr) : TComponent(owner) {}

    // Empty: "<program>.ini" in the user's configuration folder.
    QString FileName() const;
    void SetFileName(const QString &fileName);

    QString ReadString(const QString &path, const QString &key, const QString &fallback = {}) const;
    void WriteString(const QString &path, const QString &key, const QString &value);
    int ReadInteger(const QString &path, const QString &key, int fallback = 0) const;
    void WriteInteger(const QString &path, const QString &key, int value);
    void DeleteValue(const QString &path, const QString &key);

private:
    QSettings &settings() const;
    QString fileName_;
    mutable std::unique_ptr<QSettings> settings_;
};

class TOrvFormStorage : public TComponent {
    Q_OBJECT
public:
    explicit TOrvFormStorage(QWidget *form);

    TOrvAppIniFileStorage *AppStorage() const { return storage_; }
    void SetAppStorage(TOrvAppIniFileStorage *storage) { storage_ = storage; }
    // The section under which the window's values go.
    QString AppStoragePath() const { return path_; }
    void SetAppStoragePath(const QString &path) { path_ = path; }
    // "object.Property" entries; the window itself is named by its own object name or left out
    // ("Height").
    QStringList &StoredProps() { return storedProps_; }
    bool Active() const { return active_; }
    void SetActive(bool active) { active_ = active; }
    bool StorePlacement() const { return storePlacement_; }
    void SetStorePlacement(bool value) { storePlacement_ = value; }

    // Both do nothing while inactive or without a storage.
    void SaveFormPlacement();
    void RestoreFormPlacement();

private:
    QObject *findTarget(const QString &objectName) const;

    QPointer<QWidget> form_;
    QPointer<TOrvAppIniFileStorage> storage_;
    QString path_;
    QStringList storedProps_;
    bool active_ = false;
    bool storePlacement_ = true;
};

// A picture cut into a grid of equal cells (the glyph strips of the buttons).
class TOrvPicClip : public TComponent {
    Q_OBJECT
public:
    explicit TOrvPicClip(QObject *owner = nullptr) : TComponent(owner) {}
    QPixmap Picture() const { return picture_; }
    void SetPicture(const QPixmap &picture) { picture_ = picture; }
    int Rows() const { return rows_; }
    void SetRows(int rows) { rows_ = std::max(1, rows); }
    int Cols() const { return cols_; }
    void SetCols(int cols) { cols_ = std::max(1, cols); }
    int CellWidth() const { return picture_.width() / cols_; }
    int CellHeight() const { return picture_.height() / rows_; }
    // Cells counted row by row; an empty picture outside the grid.
    QPixmap GraphicCell(int index) const;

private:
    QPixmap picture_;
    int rows_ = 1;
    int cols_ = 1;
};

} // namespace tarvix
