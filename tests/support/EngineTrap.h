#pragma once
// The browser engine may end the whole process with SIGTRAP when a page's
// process is killed while it prints: inside the engine, before any of the
// program's code hears of the death. A test that kills a page's process
// during a print runs that test function in a child process of its own and
// runs it again when (and only when) the engine trapped: three traps in a
// row fail the test, and so does any other ending of the child.
#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

#include <csignal>

namespace enginetrap {

// True in the child that runs the test function itself.
inline bool inChild()
{
    return qEnvironmentVariableIsSet("VNK_ENGINE_TRAP_CHILD");
}

// Runs `function` ("name" or "name:row") in a child process of this test.
inline void runInChild(const QString& function)
{
    for (int attempt = 1; attempt <= 3; ++attempt) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VNK_ENGINE_TRAP_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {function});
        QVERIFY2(child.waitForStarted(-1), qPrintable(child.errorString()));
        child.waitForFinished(-1);
        const QByteArray output = child.readAll();
        if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
            return;
        if (child.exitStatus() == QProcess::CrashExit && child.exitCode() == SIGTRAP) {
            qInfo("%s: the browser engine trapped (attempt %d)", qPrintable(function), attempt);
            continue;
        }
        QFAIL(qPrintable(QStringLiteral("%1 failed in its own process:\n").arg(function) + QString::fromLocal8Bit(output)));
    }
    QFAIL(qPrintable(function + QStringLiteral(": the browser engine trapped three times in a row")));
}

} // namespace enginetrap
