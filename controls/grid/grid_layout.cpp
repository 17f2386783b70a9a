/*
 * Saves a grid's columns as versioned JSON and rebuilds them from it. Writing goes through a
 * temporary file, so a failed save keeps the previous layout. Reading builds the columns in a
 * local list and hands them over only once the whole document has been accepted. The caller
 * therefore gets either a full set or an empty one, and applies it to the grid itself.
 */
#include "controls/grid/grid_layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace tarvix {
namespace {

// Written to each file and compared for equality on reading. Raising it makes the reader refuse
// all layouts saved before.
constexpr int kLayoutVersion = 1;

// Letters of any alphabet, digits, "_", "-" and spaces stay; other characters become "_", so
// "Vendas/2" gives "Vendas_2". Different names can therefore end up with the same file name.
QString safeFileName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char(' '))
            out += c;
        else
            out += QLatin1Char('_');
    }
    out = out.trimmed();
    if (out.isEmpty())
        out = QStringLiteral("grid");
    // Cut before the caller adds ".grd", so the full name has at most 204 characters.
    return out.left(200);
}

// The keys written here must match those ReadGridLayout looks up. Alignments are stored as the
// numbers of Qt's flags.
QJsonObject columnToJson(const TCmColumn &c)
{
    QJsonObject o;
    o[QStringLiteral("field")] = c.FieldName();
    o[QStringLiteral("title")] = c.TitleCaption();
    o[QStringLiteral("titleColor")] = c.TitleFontColor().name();
    o[QStringLiteral("titleAlignment")] = int(c.TitleAlignment());
    o[QStringLiteral("width")] = c.Width();
    o[QStringLiteral("visible")] = c.Visible();
    o[QStringLiteral("alignment")] = int(c.Alignment());
    // Colour and font are written only when the column has its own; a missing key leaves the new
    // column as its constructor made it.
    if (c.Color().isValid())
        o[QStringLiteral("color")] = c.Color().name();
    if (c.Font())
        o[QStringLiteral("font")] = c.Font()->toString();
    o[QStringLiteral("readOnly")] = c.ReadOnly();
    o[QStringLiteral("canSelectTitle")] = c.CanSelectTitle();
    o[QStringLiteral("hasEditButton")] = c.HasEditButton();
    o[QStringLiteral("secondLine")] = c.SecondLine();
    return o;
}

} // namespace

QString GridLayoutFilePath(const QString &folder, const QString &appTitle, const QString &formName,
                           const QString &gridName)
{
    QString dir = folder;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/Config");
    return QDir(dir).filePath(safeFileName(appTitle + formName + gridName) + QStringLiteral(".grd"));
}

bool WriteGridLayout(const QString &fileName, const TCmDBGridColumns &columns)
{
    QJsonArray list;
    for (int i = 0; i < columns.Count(); ++i)
        list.append(columnToJson(*columns[i]));
    QJsonObject root;
    root[QStringLiteral("version")] = kLayoutVersion;
    root[QStringLiteral("columns")] = list;
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return false;
    // QSaveFile replaces the target only in commit(), which also returns false after a failed
    // write, so the result of write() needs no check of its own.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(root).toJson());
    return file.commit();
}

bool ReadGridLayout(const QString &fileName, TCmDBGrid *grid, std::vector<std::unique_ptr<TCmColumn>> &out)
{
    // Emptied first so that each early return below leaves the caller with no columns.
    out.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    // A missing version reads as 0 and is refused like a different one.
    if (root.value(QStringLiteral("version")).toInt() != kLayoutVersion || !root.value(QStringLiteral("columns")).isArray())
        return false;
    std::vector<std::unique_ptr<TCmColumn>> columns;
    for (const QJsonValue &v : root.value(QStringLiteral("columns")).toArray()) {
        // One entry that is not an object rejects the whole file; the columns built so far are
        // freed with the local list.
        if (!v.isObject())
            return false;
        const QJsonObject o = v.toObject();
        auto c = std::make_unique<TCmColumn>(grid);
        // Each property is taken only when present with the right type.
        if (o.value(QStringLiteral("field")).isString())
            c->fieldName_ = o.value(QStringLiteral("field")).toString();
        if (o.value(QStringLiteral("title")).isString())
            c->titleCaption_ = o.value(QStringLiteral("title")).toString();
        const QColor titleColor(o.value(QStringLiteral("titleColor")).toString());
        // A missing or unreadable title colour becomes black, and the column's created colour is
        // kept equal to it.
        c->titleFontColor_ = titleColor.isValid() ? titleColor : QColor(Qt::black);
        c->createdTitleColor_ = c->titleFontColor_;
        if (o.value(QStringLiteral("titleAlignment")).isDouble())
            c->titleAlignment_ = Qt::Alignment(o.value(QStringLiteral("titleAlignment")).toInt());
        if (o.value(QStringLiteral("width")).isDouble()) {
            const int w = o.value(QStringLiteral("width")).toInt();
            // A width outside 0 to 10000 is ignored: 120 is taken and marked as set, 10001 leaves
            // both members untouched.
            if (w >= 0 && w <= 10000) {
                c->width_ = w;
                c->widthSet_ = true;
            }
        }
        if (o.value(QStringLiteral("visible")).isBool())
            c->visible_ = o.value(QStringLiteral("visible")).toBool();
        if (o.value(QStringLiteral("alignment")).isDouble())
            c->alignment_ = Qt::Alignment(o.value(QStringLiteral("alignment")).toInt());
        const QColor color(o.value(QStringLiteral("color")).toString());
        if (color.isValid())
            c->color_ = color;
        if (o.value(QStringLiteral("font")).isString()) {
            QFont f;
            if (f.fromString(o.value(QStringLiteral("font")).toString()))
                c->font_ = f;
        }
        // Unlike the properties above, these flags do not keep the constructor's value when
        // absent: a missing one reads as false.
        c->readOnly_ = o.value(QStringLiteral("readOnly")).toBool();
        c->canSelectTitle_ = o.value(QStringLiteral("canSelectTitle")).toBool();
        c->hasEditButton_ = o.value(QStringLiteral("hasEditButton")).toBool();
        c->secondLine_ = o.value(QStringLiteral("secondLine")).toString().toUpper();
        columns.push_back(std::move(c));
    }
    // A layout without columns counts as a failure, so a caller never receives true with an empty
    // list.
    if (columns.empty())
        return false;
    out = std::move(columns);
    return true;
}

} // namespace tarvix
