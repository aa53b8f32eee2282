#pragma once
// Stands in for the desktop's launcher (xdg-open) while it lives, through
// PATH: one that opens (and records what it was asked to open), one that
// finds no program (exit code 3, as xdg-open's), one whose program opened
// the file and later ended with an error (4), or none at all.
#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

class TestLauncher {
public:
    enum Kind { Opens, FindsNoProgram, Missing, ProgramFails };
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
