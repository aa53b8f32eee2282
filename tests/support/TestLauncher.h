#pragma once
// Stands in for the desktop's launcher (xdg-open) while it lives, through
// PATH: one that opens (and records what it was asked to open), one that
// finds no program (exit code 3, as xdg-open's), one whose program opened
// the file and later ended with an error (4), one that finds no program
// only after a long while, or none at all.
#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

class TestLauncher {
public:
    // FindsNoProgramLate: finds no program only after longer than the
    // program waits for it with the window held, as on a loaded machine.
    enum Kind { Opens, FindsNoProgram, Missing, ProgramFails, FindsNoProgramLate };
    explicit TestLauncher(Kind kind = Opens);
    ~TestLauncher();
    TestLauncher(const TestLauncher&) = delete;
    TestLauncher& operator=(const TestLauncher&) = delete;

    // What it was asked to open, in order.
    QStringList opened() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};
