#pragma once
// The web folder: the ASP constants file that carries the wizard's settings
// to the site, the skins, and the steps that write the folder.
#include "publish/PublishJob.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace vnk {

struct WebSettings {
    QString projectName;      // the open project's name (the site's title)
    int maxPerPage = 20;
    bool allowDownload = true;
    bool allowCopyText = true;
    QString aboutCreator = QStringLiteral("Velnomark 2.0");
    QString aboutUnit;
    QString aboutTel;
    QString aboutEmail;
    QString aboutHomepage;
    QString aboutCopyright;
    QString aboutMemo;
    int year = 0;             // of the copyright line the program writes
};

// The entries-per-page text as a whole number from 1 to 10000.
bool parseMaxPerPage(const QString& text, int* value);

// const.asp in GBK with CR LF lines. Every value but the number is HTML
// text (TextToHtml), so it stays on its line and inside its quotes.
QByteArray ConstAspBytes(const WebSettings& settings);

// The skins: the sub-folders of the installation's web SKIN folder, by name.
QStringList WebSkins();
QString WebSkinFolder(const QString& skin);
// The skin's preview picture, or empty when it has none.
QString WebSkinPreview(const QString& skin);

struct WebJob {
    QString targetFolder;     // ends with "/"
    // Where the steps write, moved into the target by the last step (ends
    // with "/"); empty: the target itself.
    QString writeFolder;
    WebSettings settings;
    QString skin;
    bool includeFiles = true;
    QString project;
    // Closes every database of the program before the database is copied.
    std::function<void()> closeDatabases;
};

// What the job needs and cannot find: index.asp, the PROGRAM folder, the
// skin, the project's database. Empty when everything is there.
QStringList WebJobMissingFiles(const QString& project, const QString& skin);

QList<PublishStep> WebPublishSteps(const WebJob& job);

} // namespace vnk
