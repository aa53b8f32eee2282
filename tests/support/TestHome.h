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
    // Creates PROJECTS/<name> from the template database; its folder.
    QString createProject(const QString& name);
    // The same, and makes it the current project (LastProject, DBPath)
    // without opening its database.
    QString createCurrentProject(const QString& name);

private:
    QTemporaryDir m_dir;
};
