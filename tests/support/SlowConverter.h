#pragma once
// Stands in for the office converter while it lives, through PATH: each run
// notes its process id, waits until release() (or for ever), then writes a
// small page as its output, named as the real one names it.
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class SlowConverter {
public:
    SlowConverter() : m_path(qgetenv("PATH"))
    {
        const QString script = QStringLiteral(
            "#!/bin/sh\n"
            "echo $$ >> '%1'\n"
            "while [ ! -e '%2' ]; do /bin/sleep 0.05; done\n"
            "out=; fmt=; prev=\n"
            "for a in \"$@\"; do\n"
            "  [ \"$prev\" = --outdir ] && out=$a\n"
            "  [ \"$prev\" = --convert-to ] && fmt=$a\n"
            "  prev=$a\n"
            "done\n"
            "printf '%s' '<html><head><title>慢转换</title></head><body><p>转换的正文</p></body></html>' > \"$out/source.${fmt%%:*}\"\n")
                                   .arg(pidsFile(), releaseFile());
        const QString fake = testfiles::writeFile(m_bin.filePath(QStringLiteral("soffice")), script.toUtf8());
        QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + m_path);
    }
    ~SlowConverter() { qputenv("PATH", m_path); }
    SlowConverter(const SlowConverter&) = delete;
    SlowConverter& operator=(const SlowConverter&) = delete;

    void release() { testfiles::writeFile(releaseFile(), ""); }
    // The process id of the last run; 0 before the first.
    qint64 lastPid() const
    {
        QFile f(pidsFile());
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
        return lines.last().toLongLong();
    }

private:
    QString pidsFile() const { return m_bin.filePath(QStringLiteral("pids")); }
    QString releaseFile() const { return m_bin.filePath(QStringLiteral("release")); }
    QTemporaryDir m_bin;
    QByteArray m_path;
};
