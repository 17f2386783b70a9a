#pragma once
// The data source of the office's modules and forms; links a detail data set to its master.

#include "platform/data/datasource.h"

namespace tarvix {

class TCmDataSource : public TDataSource {
    Q_OBJECT
public:
    using TDataSource::TDataSource;
};

} // namespace tarvix
