#pragma once
// The reference for the window process's memory: a bare browser window in a
// process of its own (the benchmark program started again), loading a
// folder's pages one after the other as files, its resident memory at the
// end. Nothing of the program is set up in that process: neither its heap
// rules nor its URL schemes.
#include <QSize>
#include <QString>

// In the parent: runs the bare window over the .htm files of `pages` (in
// name order, from the start again until `loads` loads are done) in a
// window of `size`; its resident memory in MB, or -1 when it failed, and
// the same by kind (residentByKind).
double bareViewResidentMb(const QString& pages, int loads, QSize size, QString* kinds);

// First in main: when this process is that bare window, runs it and gives
// the exit code; -1 otherwise.
int runBareViewIfAsked(int argc, char** argv);
