#pragma once
#include <QString>

// Builds a large project for the benchmarks: `records` records in
// `categories` categories (a tree three levels deep), content of Chinese and
// English text averaging `contentBytes` bytes, and `attachments` attachment
// rows with small files. Deterministic for the same arguments.
struct LargeProjectSpec {
    int records = 100000;
    int categories = 2000;
    int contentBytes = 5000;
    int attachments = 20000;
};

// Creates <programFolder>/PROJECTS/<name>; returns the database path or "" on failure.
QString makeLargeProject(const QString& programFolder, const QString& name, const LargeProjectSpec& spec);
