#pragma once
// The page shown in place of the engine's own when an address cannot be
// loaded (a help page or an attachment that is not there): in Chinese, in
// our words, naming the file.
#include <QString>
#include <QUrl>

namespace vnk {

// `errorCode` is the engine's network error (negative), 0 when none was
// given; `localPath` the file the address stands for, when it is one.
QString LoadFailurePage(const QUrl& url, int errorCode, const QString& localPath = {});

} // namespace vnk
