// Build tool: appends the carried files to the loader program.
//   tarvix_pack <output> <loader program> RESOURCE=<file> ...
#include <QCoreApplication>

#include <cstdio>

#include "loader/core/payload.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The program's own name counts as the first argument, so 3 means an output and a loader with
    // no carried files, which is accepted. Usage errors return 2, a failed write 1.
    if (args.size() < 3) {
        std::fprintf(stderr, "uso: tarvix_pack <saída> <programa> RECURSO=<arquivo>...\n");
        return 2;
    }
    std::vector<tarvix::loader::TPayloadSource> sources;
    for (int i = 3; i < args.size(); ++i) {
        const qsizetype eq = args[i].indexOf(QLatin1Char('='));
        // Rejects a missing '=' and an empty resource name. Only the first '=' splits: "A=b=c"
        // gives resource A and file "b=c".
        if (eq <= 0) {
            std::fprintf(stderr, "argumento inválido: %s\n", qPrintable(args[i]));
            return 2;
        }
        sources.push_back({args[i].left(eq), args[i].mid(eq + 1)});
    }
    try {
        tarvix::loader::WritePayload(args[2], sources, args[1]);
    } catch (const tarvix::Exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
