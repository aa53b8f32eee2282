#pragma once
// The program's own contact texts that publications carry where the user
// gave none: the web site's constants and the e-book's title page.
#include <QString>

namespace vnk {

inline const QString kProductHomePage = QStringLiteral("http://velnomark.example/");
inline const QString kProductSiteHost = QStringLiteral("velnomark.example");
inline const QString kProductDownload = QStringLiteral("http://velnomark.example/download/");
inline const QString kContactMail = QStringLiteral("support@velnomark.example");
inline const QString kContactName = QStringLiteral("Velnomark");
inline const QString kContactTel = QStringLiteral("Velnomark Support");

// The copyright warning the wizards offer as the memo: five lines, CR LF.
inline QString DefaultAboutMemo()
{
    return QStringLiteral(
        "Warning: this publication is protected by copyright law \r\n"
        "and international treaties. Reproducing or distributing it, \r\n"
        "or any part of it, without the permission of its owner may \r\n"
        "result in severe civil and criminal penalties, and will be \r\n"
        "prosecuted to the maximum extent possible under the law.");
}

} // namespace vnk
