#pragma once
// Btrieve records built from a record layout and field values: what TBtrieveTable decodes,
// encoded the other way (text in Windows-1252 padded with blanks, Btrieve dates, little-endian
// integers, doubles). Tests build their fixture files with it:
//
//     file.records.push_back(EncodeBtrieveRecord(layout, 412, {{"xaveFiscSld", "0001"}, {"Vl1", 10.5}}));

#include <string>

#include <QVariantMap>

#include "importers/core/btrieve/btrieve_table.h"

namespace tarvix {

// A record of `recordLength` bytes (zeros where no field is given). A name the layout does not
// have, or a field outside the record, raises Exception.
std::string EncodeBtrieveRecord(const TBtrieveLayout &layout, int recordLength, const QVariantMap &values);

} // namespace tarvix
