#pragma once
// The send of one process to the portal, as the process windows see it.
//
// The send itself (export file, multipart request, progress window) belongs to the portal
// library, which sits above this one: it installs the uploader here when its windows are
// registered. Without it a send does nothing and reports so (false).

#include <functional>

class QWidget;

namespace tarvix {

struct TOption;

// Sends process `processId` with the portal address and password of `option`; the progress
// window belongs to `owner`. Returns whether the portal took the process.
using TProcessUploader = std::function<bool(int processId, const TOption &option, QWidget *owner)>;

void SetProcessUploader(TProcessUploader uploader);
bool UploadProcess(int processId, const TOption &option, QWidget *owner);

} // namespace tarvix
