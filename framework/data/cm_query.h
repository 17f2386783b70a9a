#pragma once
// The read-only query of the office database: a data set with only a select text.

#include "framework/data/cm_dataset.h"

namespace tarvix {

class TCmQuery : public TCmDataSet {
    Q_OBJECT
public:
    using TCmDataSet::TCmDataSet;
    QString SQL() const { return SelectSQL(); }
    void SetSQL(const QString &text) { SetSelectSQL(text); }
    bool CanModify() const override { return false; }
};

} // namespace tarvix
