/*
 * Builds and writes the markdown results file. resultsText writes the fixed header, the "Last run"
 * line, this run's rows, and then the earlier file's rows for cases not run now, each tagged with
 * the run it came from. writeResults goes through QSaveFile, so the old file is replaced only when
 * commit succeeds.
 */
#include "BenchResults.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringList>

namespace {

const QString kRunLine = QStringLiteral("Last run: ");
const QString kKeptMark = QStringLiteral(" — from the run of ");

// Escapes '|' so a value cannot split a column, and turns newlines into spaces so a row stays on
// one line.
QString cell(QString text)
{
    return text.replace(QLatin1Char('|'), QStringLiteral("\\|")).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString rowLine(const CaseRow& r)
{
    const QString none = QStringLiteral("-");
    return QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 |")
        .arg(cell(r.name), cell(r.ours), r.reference.isEmpty() ? none : cell(r.reference),
             r.reference.isEmpty() ? none : cell(r.theirs),
             r.ratio > 0 ? QStringLiteral("%1x").arg(r.ratio, 0, 'f', 2) : none, cell(r.goal), cell(r.verdict),
             cell(r.load));
}

// The case named in a row line of the table, without a kept row's mark.
QString caseOf(const QString& line)
{
    // For "| open — from the run of X | ..." the first " | " section is "| open — from the run of
    // X". mid(2) drops "| ", and the mark cut then leaves "open".
    QString name = line.section(QStringLiteral(" | "), 0, 0).mid(2);
    const int mark = name.indexOf(kKeptMark);
    return mark >= 0 ? name.left(mark) : name;
}

} // namespace

QString resultsFilePath()
{
    const QString named = qEnvironmentVariable("VNK_BENCH_RESULTS");
    // VNK_BENCH_SOURCE_DIR is a string literal joined at compile time.
    return named.isEmpty() ? QStringLiteral(VNK_BENCH_SOURCE_DIR "/RESULTS.md") : named;
}

QString resultsText(const std::vector<CaseRow>& rows, const QString& run, const QString& before)
{
    QStringList out{QStringLiteral("# Benchmark results"), QString(),
                    QStringLiteral("Written by `build/bench/vnk_bench <program folder> [case]`; a rerun replaces the rows of the cases it ran. Times are medians; the load "
                                   "average is the machine's one-minute figure when the case was judged. A case "
                                   "with no figure or a failed run is NOT met."),
                    QString(), kRunLine + run, QString(),
                    QStringLiteral("| case | program's time | reference tool | reference's time | ratio | goal | verdict | load average |"),
                    QStringLiteral("|---|---|---|---|---|---|---|---|")};
    QSet<QString> ran;
    for (const CaseRow& r : rows) {
        out << rowLine(r);
        // Keyed by the escaped name, because caseOf reads names as they stand in the file.
        ran.insert(cell(r.name));
    }
    // The earlier run's rows of cases not run now, each marked with its run.
    QString earlier;
    for (const QString& line : before.split(QLatin1Char('\n'))) {
        // Tracks the most recent "Last run:" line, which comes before the table rows.
        if (line.startsWith(kRunLine))
            earlier = line.mid(kRunLine.size()).trimmed();
        const bool row = line.startsWith(QStringLiteral("| ")) && !line.startsWith(QStringLiteral("| case |"));
        if (!row || ran.contains(caseOf(line)))
            continue;
        // A row already marked keeps its first mark, so it names the run that really measured it
        // across later reruns. With no earlier run line, a row is kept unmarked.
        if (line.section(QStringLiteral(" | "), 0, 0).contains(kKeptMark) || earlier.isEmpty())
            out << line;
        else
            out << QStringLiteral("| ") + caseOf(line) + kKeptMark + earlier + line.mid(line.indexOf(QStringLiteral(" | ")));
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool writeResults(const QString& path, const QString& text)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text.toUtf8());
    return f.commit();
}
