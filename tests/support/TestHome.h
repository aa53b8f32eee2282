#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A fresh program folder for one test: VELNOMARK_HOME points at a temporary
// folder holding a copy of the staged resources. The run-time state starts
// as at program start.
class TestHome {
public:
    TestHome();
    ~TestHome();
    QString path() const { return m_dir.path(); }
    // Creates PROJECTS/<name> from the template database and makes it the
    // open project's folder (LastProject, DBPath); does not open it.
    QString createProject(const QString& name);

private:
    QTemporaryDir m_dir;
};
