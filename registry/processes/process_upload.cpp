/*
 * Keeps one uploader for the whole program, replaced by SetProcessUploader and called by
 * UploadProcess; an ID below 1 is refused before the uploader is reached.
 */
#include "registry/processes/process_upload.h"

#include "registry/core/options.h"

namespace tarvix {

namespace {

TProcessUploader &Uploader()
{
    static TProcessUploader uploader;
    return uploader;
}

} // namespace

void SetProcessUploader(TProcessUploader uploader) { Uploader() = std::move(uploader); }

bool UploadProcess(int processId, const TOption &option, QWidget *owner)
{
    if (processId < 1 || !Uploader())
        return false;
    return Uploader()(processId, option, owner);
}

} // namespace tarvix
