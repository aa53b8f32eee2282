// Usage: vnk_make_large_project <program folder> [name] [records]
#include "BenchEnvironment.h"
#include "LargeProject.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    // benchUsageExit answers with a non-negative code when it has dealt with the arguments itself,
    // and that code is returned; a negative value lets the run go on.
    if (const int code = benchUsageExit(argc, argv, "<program folder> [name] [records]"); code >= 0)
        return code;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // args[0] is the program, so the folder argument is required; without it the run ends with
    // code 2.
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s <program folder> [name] [records]\n", argv[0]);
        return 2;
    }
    LargeProjectSpec spec;
    const QString name = args.value(2, QStringLiteral("Large"));
    // The record count comes only from the fourth argument. QString::toInt gives 0 for text that
    // is not a number.
    if (args.size() > 3)
        spec.records = args[3].toInt();
    QElapsedTimer t;
    t.start();
    const QString db = makeLargeProject(args[1], name, spec);
    // An empty path from makeLargeProject means nothing was created, and the run exits with code
    // 1.
    if (db.isEmpty()) {
        std::fprintf(stderr, "could not create the project\n");
        return 1;
    }
    std::printf("created %s with %d records in %lld ms\n", qPrintable(db), spec.records, static_cast<long long>(t.elapsed()));
    return 0;
}
