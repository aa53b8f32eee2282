#pragma once
// A database as a writer that crashed midway leaves it: a process of its own
// begins a transaction, makes its changes (spilled into the file itself by a
// tiny page cache) and ends without a commit, leaving its rollback journal.
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

namespace crashed {

// Runs `sql` (statements separated by ";") in a transaction of a forked
// process that then ends at once. True when the journal was left behind.
inline bool leaveHotJournal(const QString& file, const QByteArray& sql)
{
    const QByteArray name = QFile::encodeName(file);
    const pid_t pid = ::fork();
    if (pid == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            ::_exit(1);
        sqlite3_exec(db, "PRAGMA cache_size=2", nullptr, nullptr, nullptr);
        if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK
            || sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            ::_exit(1);
        ::_exit(0); // no commit, no close: the journal stays
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && QFileInfo(file + QStringLiteral("-journal")).size() > 0;
}

} // namespace crashed
