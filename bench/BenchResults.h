#pragma once
// The results file: one markdown table of the judged cases, a row each.
// A run replaces the rows of the cases it ran and keeps the others, each
// marked with the run it comes from.
#include "BenchVerdict.h"

#include <QString>
#include <vector>

// VNK_BENCH_RESULTS names the file; without it, bench/RESULTS.md of the
// source tree the benchmark was built from.
QString resultsFilePath();

// The file's text for the rows of this run (`run` says when and on what)
// over the text the file held before (empty when there was none).
QString resultsText(const std::vector<CaseRow>& rows, const QString& run, const QString& before);

// Writes the file whole; false when it could not.
bool writeResults(const QString& path, const QString& text);
