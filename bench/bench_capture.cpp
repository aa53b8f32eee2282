// The batch import: the folder search and the import of 1,000 HTML pages
// (each read, turned into a record and kept as its attachment), and of Word
// documents through the converter, with the longest pause the window's
// event loop sees meanwhile and how soon a stop ends a conversion. The
// import goes into a project of its own, so the large one stays as it is.
#include "BenchRegistry.h"

#include "capture/BatchImport.h"
#include "capture/DocumentText.h"
#include "capture/FileSearch.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "platform/FileOps.h"
#include "platform/WaitBeside.h"
#include "platform/convert/DocumentConverter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// Writes bytes to path after creating its parent folders; when the file cannot be opened, nothing
// is written and no error is reported.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// A page of about 5 KB of Chinese and English text.
QByteArray pageOf(int n)
{
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>文档 %1</title></head><body><h1>标题 %1</h1>").arg(n);
    // The bound counts UTF-16 units, not bytes; the Chinese characters take three bytes each in
    // UTF-8, so a page comes out above 5,000 bytes.
    while (html.size() < 5000)
        html += QStringLiteral("<p>知识库的记录正文 Knowledge base record text, <b>bold</b> and <a href=\"x.htm\">a link</a>.</p>\n");
    return (html + QStringLiteral("</body></html>")).toUtf8();
}

// An RTF letter of a few paragraphs.
QByteArray rtfOf(int n)
{
    // A minimal RTF header with one font-table entry and the letter number, then 20 fixed
    // paragraphs and the closing brace, as the source for the Word conversion.
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Letter " + QByteArray::number(n) + "\\par\n";
    for (int i = 0; i < 20; ++i)
        rtf += "\\pard Paragraph " + QByteArray::number(i) + " of the letter, with some words in it.\\par\n";
    return rtf + "}";
}

// A document read as the import reads it: beside the window, which turns
// meanwhile; a stop ends a conversion under way.
vnk::DocumentText readBeside(const QString& path, const std::function<bool()>& stopped = {})
{
    // The worker lambda holds its own copy of the shared pointer and writes the read into it; the
    // value is copied out once runBeside has returned.
    auto read = std::make_shared<vnk::DocumentText>();
    vnk::runBeside([read, path] { *read = vnk::ReadDocumentText(path); },
                   [stopped] {
                       if (!stopped || !stopped())
                           return false;
                       vnk::DocumentConverter::cancel();
                       return true;
                   });
    return *read;
}

// A fresh project "BenchImport" made current and open.
bool openImportProject()
{
    const QString name = QStringLiteral("BenchImport");
    // Any folder left from an earlier run is removed first, so the template copy does not meet an
    // existing file, which QFile::copy refuses.
    vnk::removeRecursive(vnk::ProjectFolder(name));
    QDir().mkpath(vnk::ProjectAttachmentFolder(name));
    QDir().mkpath(vnk::ProjectDatabaseFolder(name));
    if (!QFile::copy(vnk::TemplateDatabasePath(), vnk::ProjectDatabaseFile(name)))
        return false;
    // The copy keeps the template file's permissions; owner read and write are set so the database
    // can be written.
    QFile(vnk::ProjectDatabaseFile(name)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // LastProject and DBPath must point at the new project before Load_DB opens it.
    vnk::SysSettings.LastProject = name;
    vnk::DBPath = vnk::DatabaseFolderWithSlash(name);
    return vnk::Load_DB();
}

} // namespace

VNK_BENCH("capture: batch import of HTML pages and Word documents")
{
    // The import runs in its own project, so the large project is not touched.
    Q_UNUSED(ctx);
    QTemporaryDir work;
    const QString pages = work.filePath(QStringLiteral("pages"));
    // 1,000 pages spread over ten folders by i % 10, with four-digit names; page 37 goes to
    // folder7/page0037.htm.
    for (int i = 0; i < 1000; ++i)
        writeFile(pages + QStringLiteral("/folder%1/page%2.htm").arg(i % 10).arg(i, 4, 10, QLatin1Char('0')), pageOf(i));
    if (!openImportProject()) {
        report(QStringLiteral("capture: could not make the import project"), 0, vnk::LoadDbError());
        return;
    }

    vnk::FolderSearchResult found;
    // Three searches; found keeps the result of the last, which the import below walks.
    const double searchMs = bestOf(3, [&] { found = vnk::SearchFolderTree(pages, vnk::importTypePatterns()); });
    report(QStringLiteral("capture: search of a folder tree"), searchMs,
           QStringLiteral("%1 folders, %2 files").arg(found.folderCount + 1).arg(found.files.size()));

    vnk::BatchImportOptions options;
    // Prefix 00 for the HTML import; the Word import reuses these options with prefix 01.
    options.prefix = QStringLiteral("00");
    options.rootFolder = pages;
    options.userName = QStringLiteral("bench");
    options.attachmentFolder = vnk::ProjectAttachmentFolder(vnk::SysSettings.LastProject);
    QElapsedTimer timer;
    // The timed span covers reading each file on this thread as well as importing it.
    timer.start();
    {
        vnk::BatchImporter importer(vnk::CurrentDB, options);
        importer.prepareCategory();
        for (const QString& path : std::as_const(found.files))
            importer.importDocument(path, vnk::ReadDocumentText(path));
    }
    const double importMs = timer.nsecsElapsed() / 1e6;
    // Files per second from milliseconds: 1,000 files in 5,000 ms gives 200.
    report(QStringLiteral("capture: batch import of 1,000 HTML pages"), importMs,
           QStringLiteral("%1 files, %2 files/s, attachments kept")
               .arg(found.files.size())
               .arg(found.files.size() / (importMs / 1000.0), 0, 'f', 0),
           QStringLiteral(">= 100 files per second"));

    if (!vnk::DocumentConverter::available()) {
        report(QStringLiteral("capture: Word documents skipped (no LibreOffice)"), 0, {});
    } else {
        // Word documents made from RTF letters (not timed).
        const int documents = qEnvironmentVariableIntValue("VNK_BENCH_DOCS") > 0 ? qEnvironmentVariableIntValue("VNK_BENCH_DOCS") : 20;
        QStringList docs;
        for (int i = 0; i < documents; ++i) {
            const QString rtf = work.filePath(QStringLiteral("rtf/letter%1.rtf").arg(i));
            writeFile(rtf, rtfOf(i));
            // Only conversions that succeed and copy into the doc folder are added, so docs may
            // hold fewer than the requested count.
            const auto made = vnk::DocumentConverter::convert(rtf, QStringLiteral("doc:MS Word 97"), QStringLiteral("doc"));
            const QString doc = work.filePath(QStringLiteral("doc/letter%1.doc").arg(i));
            QDir().mkpath(QFileInfo(doc).path());
            if (made.ok && QFile::copy(made.outputFile, doc))
                docs << doc;
        }
        options.prefix = QStringLiteral("01");
        int imported = 0;
        timer.restart();
        // longestPause reports the longest gap the event loop sees while the lambda runs; reading
        // through readBeside keeps the loop turning during each conversion.
        const double pause = longestPause([&] {
            vnk::BatchImporter importer(vnk::CurrentDB, options);
            importer.prepareCategory();
            for (const QString& doc : std::as_const(docs)) {
                const vnk::DocumentText text = readBeside(doc);
                // A document counts only when its text was read and the importer returned a
                // positive result.
                if (text.ok && importer.importDocument(doc, text) > 0)
                    ++imported;
            }
        });
        const double docMs = timer.nsecsElapsed() / 1e6;
        report(QStringLiteral("capture: batch import of Word documents"), docMs,
               QStringLiteral("%1 of %2 files, %3 ms a file, longest pause of the window %4 ms")
                   .arg(imported)
                   .arg(docs.size())
                   .arg(docs.isEmpty() ? 0 : docMs / docs.size(), 0, 'f', 0)
                   .arg(pause, 0, 'f', 0),
               QStringLiteral("bounded by the converter (about 1 s a file), window answering"));

        // A stop while a document converts.
        if (!docs.isEmpty()) {
            QElapsedTimer stopped;
            bool stop = false;
            // After 100 ms the timer marks the stop and starts the clock; readBeside's stop
            // callable then sees it and cancels the conversion.
            QTimer::singleShot(100, [&] {
                stopped.start();
                stop = true;
            });
            readBeside(docs.first(), [&] { return stop; });
            // If the read ends before the stop fires, the clock never starts and 0 is reported.
            report(QStringLiteral("capture: stop during a conversion"), stopped.isValid() ? stopped.nsecsElapsed() / 1e6 : 0,
                   QStringLiteral("from the stop to the import's next step"));
        }
    }
    // The database is closed before its project folder is removed, and LastProject is cleared so
    // no later bench finds this project current.
    vnk::CloseAllDB();
    vnk::removeRecursive(vnk::ProjectFolder(vnk::SysSettings.LastProject));
    vnk::SysSettings.LastProject.clear();
}
