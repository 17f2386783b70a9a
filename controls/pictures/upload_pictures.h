#pragma once
// The pictures of an upload's state, painted here once for every window that follows uploads
// (the queue window, the upload rows of the register, movement and file windows, the
// e-Protocol generation and the main window's queue button): queued (imgFila), sending
// (imgEnviando), sent (imgEnviado) and failed (imgFalha). A row shows its picture beside its
// status text through ShowUploadPicture, which also names the picture on the row (the label's
// or item's kUploadPictureName), so a window and its tests can tell which one it shows.

#include <QIcon>
#include <QString>

class QLabel;
class QTableWidgetItem;
class QTreeWidgetItem;

namespace tarvix {

enum class TUploadPicture { Fila, Enviando, Enviado, Falha };

// The side of the pictures in an upload row.
inline constexpr int kUploadPictureSize = 16;

// "imgFila", "imgEnviando", "imgEnviado", "imgFalha".
QString UploadPictureName(TUploadPicture picture);
QIcon UploadPicture(TUploadPicture picture);

// The property (on a label) and the item data role (on a grid's item) that name the picture
// shown; empty when none.
inline constexpr const char *kUploadPictureName = "uploadPicture";
inline constexpr int kUploadPictureRole = Qt::UserRole + 40;

// Puts the picture on a row: the label beside the status text shows it; a grid's status item
// shows it before its text.
void ShowUploadPicture(QLabel *label, TUploadPicture picture);
void ShowUploadPicture(QTableWidgetItem *item, TUploadPicture picture);
void ShowUploadPicture(QTreeWidgetItem *item, int column, TUploadPicture picture);
// No picture (a row whose upload the queue refused).
void ClearUploadPicture(QLabel *label);

} // namespace tarvix
