#pragma once
// One rule for every goal the benchmark judges: a case is "met" only when it
// has figures, no run of it failed, and its figure is within the goal. Each
// judged case also becomes a row of the results file (BenchResults.h).
#include <QString>
#include <cstddef>
#include <vector>

// "met", or "NOT met" with why: "NOT met (no sample)", "NOT met (2 of 12
// runs failed)", "NOT met".
QString goalVerdict(bool withinGoal, std::size_t samples, int failed = 0);

// A judged case, as the results file shows it.
struct CaseRow {
    QString name;
    QString ours;      // the program's figure, with its unit
    QString reference; // the tool or view it is compared with; empty when none
    QString theirs;    // the reference's figure
    double ratio = 0;  // ours / theirs; 0 without a reference
    QString goal;
    QString verdict;   // goalVerdict's word
    QString load;      // the one-minute load average when judged
};

// A row as a case fills it; judge() sets its verdict and load.
CaseRow caseRow(const QString& name, const QString& ours, const QString& reference = {}, const QString& theirs = {},
                double ratio = 0, const QString& goal = {});

// The general form: `row` as the caller filled it; its verdict and load
// are set here. Adds the row; gives goalVerdict's word.
QString judge(CaseRow row, bool withinGoal, std::size_t samples, int failed = 0);

// A figure with its unit, as the rows show it: "12.3 ms", "161 MB".
QString figureText(double value, const QString& unit);

// The case against a reference: the medians compared with `goal` times.
// Adds the row; gives the text for the printed line ("1.23x, goal <=
// 1.30x: met").
QString judgeRatio(const QString& name, const std::vector<double>& ours, const QString& reference,
                   const std::vector<double>& theirs, double goal, int failed = 0, const QString& unit = QStringLiteral("ms"));

// The case against a bound of its own (`goal` as the line reads it).
// Adds the row; gives goalVerdict's word.
QString judgeBound(const QString& name, double figure, const QString& unit, const QString& goal, bool withinGoal,
                   std::size_t samples, int failed = 0);

// A case that ended before it had its figures: NOT met, saying why.
// Adds the row; gives the verdict.
QString judgeFailed(const QString& name, const QString& goal, const QString& why);

// The rows judged so far in this run, in order.
const std::vector<CaseRow>& judgedRows();
