#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace vnk {

// Converts documents with LibreOffice run headless ("soffice --headless
// --convert-to"). LibreOffice reports success even when it could not load
// the input, and two conversions on one profile can silently produce nothing,
// so every conversion:
//   - runs alone in this program (a second caller waits for the first to end),
//   - uses a private profile of this program, never the user's own
//     LibreOffice settings nor another program's (a second copy of the
//     program converts at the same time without waiting for this one),
//   - writes into a fresh output folder, so no earlier output is ever taken
//     for this one,
//   - succeeds only when the output file exists,
//   - is ended after a time-out,
//   - passes its arguments as a list (no shell) with absolute paths.
// The window keeps painting while a conversion runs; user input waits.
class DocumentConverter {
public:
    struct Result {
        bool ok = false;
        QString outputFile;   // in a fresh folder of its own, with whatever it wrote beside it
        QString error;        // for the user, when !ok
        bool missing = false; // no converter installed
        bool timedOut = false; // ended at its time limit; `error` says why and what to do
        bool cancelled = false; // stopped by the user
        // The conversion's own work folder, holding outputFile: removed when
        // the last copy of the result goes.
        std::shared_ptr<QTemporaryDir> folder;
    };

    // `format` is LibreOffice's target: "html", "txt:Text (encoded):UTF8",
    // "doc:MS Word 97"; `extension` the file extension the output gets
    // ("html", "txt", "doc"). The output stays as long as the result.
    // `inputFilter` forces LibreOffice's import filter ("Text (encoded):GBK")
    // where its guess is not good enough; empty lets it guess. `userFile`
    // is the file the user knows this conversion by, named in its failure
    // with the reason (the input's own name when empty): the input may be a
    // work file of ours.
    static Result convert(const QString& inputFile, const QString& format, const QString& extension,
                          int timeoutMs = defaultTimeoutMs(), const QString& inputFilter = {},
                          const QString& userFile = {});

    // The converter program, or "" when it is not installed.
    static QString program();
    static bool available() { return !program().isEmpty(); }
    // The message shown when no converter is installed.
    static QString missingMessage();

    // Ends the conversion that is running, if any; it then fails.
    static void cancel();

    // The first start builds the private profile, which takes a while.
    static int defaultTimeoutMs() { return 180000; }
};

} // namespace vnk
