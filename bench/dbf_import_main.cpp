// The dBASE client import figure alone: tarvix_dbf_bench [rows (20000)] [pairs (5)]. The last line
// is "dbf=R dbf_rows_per_s=N" (the program's rate over the bare rate, and the program's rate).
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "bench/dbf_import_bench.h"
#include "bench/figure_bounds.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;
    const int pairs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const tarvix::bench::TDbfImportFigure figure = tarvix::bench::DbfClientImportBench(dir.path(), rows, pairs);
    printf("dbf=%.2f dbf_rows_per_s=%.0f\n", figure.ratio, figure.programRowsPerS);
    tarvix::bench::FigureBounds bounds;
    bounds.AtLeast("dbf", figure.ratio, 0.5);
    return bounds.Finish();
}
