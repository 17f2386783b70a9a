/*
 * Writes the text of an EXECUTE BLOCK that runs a prepared select through a cursor and returns
 * several of its rows side by side. GroupedRows takes each column's type from DeclaredType, since
 * the block must declare its outputs, then goes over rows and columns twice, to declare the
 * outputs and to fetch into them, naming them through Output both times. An unsuited select gives
 * a result with an empty Sql, which is what a caller must test.
 */
#include "platform/fb/fb_grouped_rows.h"

#include "platform/fb/fb_statement.h"

namespace tarvix {

namespace {

// The names of the character sets whose characters are one byte each, so that a text's length
// in bytes is its declared length; empty for the others.
QString SingleByteCharset(int id)
{
    switch (id) {
    case 0:
        return QStringLiteral("NONE");
    case 1:
        return QStringLiteral("OCTETS");
    case 2:
        return QStringLiteral("ASCII");
    case 21:
        return QStringLiteral("ISO8859_1");
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
        // Id 53 gives 1250 + 53 - 51 = 1252, so WIN1252.
        return QStringLiteral("WIN%1").arg(1250 + id - 51);
    default:
        return QString();
    }
}

// The declared type of a column as the block's output, empty when it has none here.
QString DeclaredType(const FbColumnInfo &column)
{
    // A negative scale counts decimals: an Int64 of scale -2 becomes NUMERIC(18, 2), one of scale
    // 0 BIGINT.
    const auto numeric = [&](int precision, const char *integer) {
        return column.scale < 0 ? QStringLiteral("NUMERIC(%1, %2)").arg(precision).arg(-column.scale)
                                : QString::fromLatin1(integer);
    };
    switch (column.sqlType) {
    case FbSqlType::Short:
        return numeric(4, "SMALLINT");
    case FbSqlType::Long:
        return numeric(9, "INTEGER");
    case FbSqlType::Int64:
        return numeric(18, "BIGINT");
    case FbSqlType::Float:
        return QStringLiteral("FLOAT");
    case FbSqlType::Double:
        return QStringLiteral("DOUBLE PRECISION");
    case FbSqlType::Date:
        return QStringLiteral("DATE");
    case FbSqlType::Time:
        return QStringLiteral("TIME");
    case FbSqlType::Timestamp:
        return QStringLiteral("TIMESTAMP");
    case FbSqlType::Boolean:
        return QStringLiteral("BOOLEAN");
    case FbSqlType::Text:
    case FbSqlType::Varying: {
        // The low byte of a text's subtype is its character set; the collation in the high byte is
        // dropped.
        const QString charset = SingleByteCharset(column.subType & 0xFF);
        if (charset.isEmpty() || column.length < 1)
            return QString();
        return QStringLiteral("%1(%2) CHARACTER SET %3")
            .arg(column.sqlType == FbSqlType::Text ? QLatin1String("CHAR") : QLatin1String("VARCHAR"))
            .arg(column.length)
            .arg(charset);
    }
    default:
        return QString();
    }
}

QString Output(int row, int column)
{
    return QStringLiteral("C%1_%2").arg(row + 1).arg(column + 1);
}

} // namespace

FbGroupedRows GroupedRows(const FbStatement &prepared, int rows)
{
    FbGroupedRows grouped;
    if (!prepared.Prepared() || prepared.StatementType() != FbStatementType::Select || prepared.ParamCount() > 0 ||
        prepared.ColumnCount() < 1 || rows < 2)
        return grouped;
    const int width = prepared.ColumnCount();
    QStringList types;
    for (int c = 0; c < width; ++c) {
        const QString type = DeclaredType(prepared.Column(c));
        if (type.isEmpty())
            return grouped;
        types << type;
        grouped.Aliases << prepared.ColumnAlias(c);
    }
    grouped.Rows = rows;

    // The order must match FbGroupedRows::Column: two rows of two columns give GROUP_ROWS, C1_1,
    // C1_2, C2_1, C2_2, and Column(1, 0) = 1 + 1 * 2 + 0 = 3 is C2_1.
    QString sql = QStringLiteral("execute block returns (GROUP_ROWS integer");
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < width; ++c)
            sql += QStringLiteral(", ") + Output(r, c) + QLatin1Char(' ') + types.at(c);
    // The line breaks around the select keep a trailing -- comment in it from swallowing the
    // closing parenthesis.
    sql += QStringLiteral(")\nas\ndeclare ROWS_CURSOR cursor for (\n") + prepared.Sql() +
           QStringLiteral("\n);\nbegin\n  open ROWS_CURSOR;\n  while (1 = 1) do\n  begin\n    GROUP_ROWS = 0;\n");
    for (int r = 0; r < rows; ++r) {
        QStringList targets;
        for (int c = 0; c < width; ++c)
            targets << QLatin1Char(':') + Output(r, c);
        // With 3 rows per group, a select of 4 rows suspends once with GROUP_ROWS 3 and once with
        // 1; a select of 3 finds nothing at the start of the second pass and leaves without an
        // empty group. Outputs past GROUP_ROWS are not cleared and may hold the previous group's
        // values.
        sql += QStringLiteral("    fetch ROWS_CURSOR into ") + targets.join(QStringLiteral(", ")) +
               QStringLiteral(";\n    if (row_count = 0) then\n    begin\n      if (GROUP_ROWS > 0) then suspend;\n"
                              "      leave;\n    end\n    GROUP_ROWS = %1;\n")
                   .arg(r + 1);
    }
    sql += QStringLiteral("    suspend;\n  end\n  close ROWS_CURSOR;\nend");
    grouped.Sql = sql;
    return grouped;
}

} // namespace tarvix
