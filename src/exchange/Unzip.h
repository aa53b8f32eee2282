#pragma once
// The unzip driver: every member of a package into one folder.
#include "platform/zip/ZipReader.h"

#include <QString>
#include <functional>

namespace vnk {

struct UnzipHooks {
    // Bytes written so far of all; returning false stops the extraction.
    std::function<bool(qint64 done, qint64 total)> progress;
    // The members to extract (all when empty); see UnzipOptions.
    std::function<bool(const QString& entry)> include;
    // Asks for the password of an encrypted member; false when the user
    // gives none.
    std::function<bool(QString& password)> passwordPrompt;
};

// Extracts every member of `archivePath` into `extractFolder`, replacing
// files of the same name. An empty folder text only lists the members.
UnzipResult UnzipPackage(const QString& archivePath, const QString& extractFolder, const UnzipHooks& hooks = {});

// The message that tells the user why an extraction failed. Given the
// archive's path, a file that is there but cannot be opened as an archive
// is told apart: cut short (it begins as a zip archive does, or is empty)
// or no zip archive at all.
QString UnzipMessage(const UnzipResult& result, const QString& archivePath = {});

// The input box "Please Enter The Password!" with the program's title.
bool AskUnzipPassword(QString& password);

} // namespace vnk
