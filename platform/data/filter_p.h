#pragma once
// The data set's Filter text: comparisons of fields with literals (=, <>, <, >, <=, >=,
// IS [NOT] NULL, 'abc*' as a prefix), joined by AND, OR, NOT and parentheses.

#include <memory>

#include <QString>

#include "platform/data/dataset.h"

namespace tarvix {

class FilterExpression {
public:
    ~FilterExpression();
    // Raises EDatabaseError on a malformed text.
    static std::unique_ptr<FilterExpression> Parse(const QString &text);
    // Resolves the field names in `dataSet` (raises when one is missing).
    void Bind(TDataSet *dataSet);
    // Tests the data set's active record.
    bool Evaluate(TFilterOptions options) const;

    struct Node;

private:
    FilterExpression() = default;
    std::unique_ptr<Node> root_;
};

} // namespace tarvix
