/*
 * Judges cases under one rule and collects them as rows. goalVerdict chooses the word. judge and
 * judgeFailed append a row, stamped with the current load average, to a process-wide vector.
 * judgeRatio and judgeBound format the figures and go through judge. judgedRows returns the vector
 * in the order the rows were judged.
 */
#include "BenchVerdict.h"

#include "BenchLoad.h"
#include "BenchWindow.h"

#include <algorithm>

namespace {

std::vector<CaseRow>& rows()
{
    // A function-local static, created on first use.
    static std::vector<CaseRow> all;
    return all;
}

} // namespace

// withinGoal counts only when there are samples and no failures. For example, 10 samples with 2
// failed gives "NOT met (2 of 12 runs failed)".
QString goalVerdict(bool withinGoal, std::size_t samples, int failed)
{
    if (samples == 0)
        return failed > 0 ? QStringLiteral("NOT met (no sample: %1 run(s) failed)").arg(failed)
                          : QStringLiteral("NOT met (no sample)");
    if (failed > 0)
        return QStringLiteral("NOT met (%1 of %2 runs failed)").arg(failed).arg(samples + std::size_t(failed));
    return withinGoal ? QStringLiteral("met") : QStringLiteral("NOT met");
}

QString figureText(double value, const QString& unit)
{
    // Uses 2 decimals below 10, 1 below 100 and 0 above: 9.876→"9.88", 12.34→"12.3", 161.4→"161".
    return QStringLiteral("%1 %2").arg(value, 0, 'f', value < 10 ? 2 : (value < 100 ? 1 : 0)).arg(unit);
}

CaseRow caseRow(const QString& name, const QString& ours, const QString& reference, const QString& theirs, double ratio,
                const QString& goal)
{
    CaseRow row;
    row.name = name;
    row.ours = ours;
    row.reference = reference;
    row.theirs = theirs;
    row.ratio = ratio;
    row.goal = goal;
    return row;
}

// `row` is taken by value, so the caller's copy is left without a verdict.
QString judge(CaseRow row, bool withinGoal, std::size_t samples, int failed)
{
    row.verdict = goalVerdict(withinGoal, samples, failed);
    row.load = loadAverage();
    rows().push_back(row);
    return row.verdict;
}

QString judgeRatio(const QString& name, const std::vector<double>& ours, const QString& reference,
                   const std::vector<double>& theirs, double goal, int failed, const QString& unit)
{
    const double a = median(ours), b = median(theirs);
    // A ratio needs both series and a positive reference median. Otherwise samples is passed as 0,
    // so the verdict is "no sample" whatever ratio <= goal says.
    const bool sampled = !ours.empty() && !theirs.empty() && b > 0;
    // Medians 12.3 and 10.0 with goal 1.3 give 1.23, which is met, and the text "1.23x, goal <=
    // 1.30x: met".
    const double ratio = sampled ? a / b : 0;
    const QString none = QStringLiteral("-");
    const QString verdict =
        judge(caseRow(name, ours.empty() ? none : figureText(a, unit), reference, theirs.empty() ? none : figureText(b, unit),
                      ratio, QStringLiteral("<= %1x").arg(goal, 0, 'f', 2)),
              ratio <= goal, sampled ? std::min(ours.size(), theirs.size()) : 0, failed);
    const QString shown = sampled ? QStringLiteral("%1x").arg(ratio, 0, 'f', 2) : QStringLiteral("no ratio");
    return QStringLiteral("%1, goal <= %2x: %3").arg(shown).arg(goal, 0, 'f', 2).arg(verdict);
}

QString judgeBound(const QString& name, double figure, const QString& unit, const QString& goal, bool withinGoal,
                   std::size_t samples, int failed)
{
    // With no samples the figure cell shows "-".
    return judge(caseRow(name, samples ? figureText(figure, unit) : QStringLiteral("-"), {}, {}, 0, goal), withinGoal,
                 samples, failed);
}

QString judgeFailed(const QString& name, const QString& goal, const QString& why)
{
    // Skips goalVerdict, because the reason is given by the caller.
    CaseRow row = caseRow(name, QStringLiteral("-"), {}, {}, 0, goal);
    row.verdict = QStringLiteral("NOT met (%1)").arg(why);
    row.load = loadAverage();
    rows().push_back(row);
    return row.verdict;
}

const std::vector<CaseRow>& judgedRows()
{
    return rows();
}
