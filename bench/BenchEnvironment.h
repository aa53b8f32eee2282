// The environment both benchmark programs start in: offscreen unless told
// otherwise, and the browser engine allowed to run as root, as in the tests.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <cstdio>
#include <cstring>

inline void prepareBenchEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine refuses its sandbox as root.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
}

// Says the usage when asked (--help, -h) or given an option it does not
// know: an argument that starts with "-" is never taken for a folder. The
// exit code then (0 when asked), or -1 to go on.
inline int benchUsageExit(int argc, char** argv, const char* usage)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-') {
            const bool asked = std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
            std::fprintf(asked ? stdout : stderr, "usage: %s %s\n", argv[0], usage);
            return asked ? 0 : 2;
        }
    return -1;
}
