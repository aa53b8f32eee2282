/*
 * Turns the caller's members into a plan of entries and writes it either with the block writer or
 * through libzip. Empty and repeated names are dropped, and each file's size, mode and time are
 * read before anything is written. Without a password, with at least one entry and with no Zip64
 * needed, the block writer is used; otherwise libzip writes the archive. During libzip's
 * zip_close, a RunState shared by the progress and cancel callbacks passes libzip's fraction on as
 * a member index, and turns a false return from the caller into a cancel.
 */
#include "platform/zip/ZipWriter.h"

#include "platform/Gbk.h"
#include "platform/zip/ZipBlockWriter.h"
#include "platform/zip/ZipEntryName.h"
#include "platform/zip/ZipReason.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sys/stat.h>
#include <zip.h>

namespace vnk {

namespace {

struct RunState {
    const ZipWriteProgress* progress = nullptr;
    // At least 1, so members - 1 is never negative in onProgress.
    int members = 0;
    // Set once the caller's callback returns false; onCancel then stops the write and the callback
    // is not called again.
    bool stop = false;
};

void onProgress(zip_t*, double fraction, void* ud)
{
    auto* s = static_cast<RunState*>(ud);
    if (s->stop || !*s->progress)
        return;
    // The fraction maps to the member being written: with 4 members, 0.6 gives int(2.4) = 2, and
    // 1.0 gives 4, held to the last index 3.
    const int index = std::min(s->members - 1, int(fraction * s->members));
    if (!(*s->progress)(std::max(0, index), fraction))
        s->stop = true;
}

int onCancel(zip_t*, void* ud)
{
    // A nonzero return tells libzip to cancel the write in progress.
    return static_cast<RunState*>(ud)->stop ? 1 : 0;
}

ZipWriteResult fail(zip_t* za, ZipWriteResult::Status status, const QString& detail)
{
    // Discarding drops every pending change, so a failed run writes no archive.
    if (za)
        zip_discard(za);
    ZipWriteResult r;
    r.status = status;
    r.detail = detail;
    return r;
}

// The type and permission bits of a file as Unix tools keep them, and the
// time it was last changed.
void statFile(const QString& path, ZipPlanEntry& e)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        e.mode = uint(st.st_mode);
        e.modified = qint64(st.st_mtime);
    } else {
        // When stat fails, the entry is taken as a plain file with rw-r--r-- permissions and
        // modified stays 0.
        e.mode = 0100644u;
    }
}

// The library writes what our own writer does not: encrypted members and
// archives that need the Zip64 forms.
ZipWriteResult writeWithLibrary(const QString& archivePath, const QList<ZipPlanEntry>& entries, const QByteArray& comment,
                                const QString& passwordText, const ZipWriteProgress& progress)
{
    int error = 0;
    // ZIP_TRUNCATE: a file already at the path is replaced, not updated.
    zip_t* za = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString message = zipReason(&ze);
        zip_error_fini(&ze);
        return fail(nullptr, ZipWriteResult::OpenFailed, message);
    }

    const QByteArray password = passwordText.toUtf8();
    for (const ZipPlanEntry& m : entries) {
        // Names that are not flagged UTF-8 (ASCII or GBK bytes) are stored without the UTF-8 flag.
        const zip_flags_t encoding = m.encoded.utf8 ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437;
        zip_int64_t index = -1;
        if (m.sourcePath.isEmpty()) {
            index = zip_dir_add(za, m.encoded.bytes.constData(), encoding);
        } else {
            // Start 0 with length -1 takes the whole file.
            zip_source_t* src = zip_source_file(za, QFile::encodeName(m.sourcePath).constData(), 0, -1);
            if (!src)
                return fail(za, ZipWriteResult::SourceMissing, m.sourcePath);
            index = zip_file_add(za, m.encoded.bytes.constData(), src, encoding);
            // A source that was not added is still ours and must be freed here; once added, the
            // archive owns it.
            if (index < 0)
                zip_source_free(src);
        }
        if (index < 0)
            return fail(za, ZipWriteResult::WriteFailed, m.name + QStringLiteral("：") + zipReason(za));
        // Only file entries are encrypted; folder entries carry no data.
        if (!password.isEmpty() && !m.sourcePath.isEmpty()
            && zip_file_set_encryption(za, zip_uint64_t(index), ZIP_EM_AES_256, password.constData()) < 0)
            return fail(za, ZipWriteResult::WriteFailed, zipReason(za));
    }
    if (!comment.isEmpty())
        zip_set_archive_comment(za, comment.constData(), zip_uint16_t(comment.size()));

    const int count = int(entries.size());
    // A count of 0 is raised to 1 for the index arithmetic only; r.members still reports 0.
    RunState state{&progress, std::max(1, count), false};
    zip_register_progress_callback_with_state(za, 0.001, onProgress, nullptr, &state);
    zip_register_cancel_callback_with_state(za, onCancel, nullptr, &state);
    // All the reading, compressing and writing happens inside zip_close, so both callbacks fire
    // only here, and on failure the handle is still open for fail to discard.
    if (zip_close(za) < 0) {
        const bool cancelled = state.stop;
        const QString message = zipReason(za);
        return fail(za, cancelled ? ZipWriteResult::Cancelled : ZipWriteResult::WriteFailed, message);
    }
    // An archive without members is no file at all for the library.
    if (count == 0 && !QFileInfo::exists(archivePath))
        return fail(nullptr, ZipWriteResult::WriteFailed, archivePath);
    ZipWriteResult r;
    r.members = count;
    return r;
}

} // namespace

ZipWriteResult writeZip(const QString& archivePath, const QList<ZipMember>& members, const ZipWriteOptions& options,
                        const ZipWriteProgress& progress)
{
    // The first member with a given name is kept; later ones with the same name are skipped
    // without error.
    QSet<QString> seen;
    QList<ZipPlanEntry> entries;
    for (const ZipMember& m : members) {
        if (m.name.isEmpty() || seen.contains(m.name))
            continue;
        seen.insert(m.name);
        ZipPlanEntry e{m.name, encodeEntryName(m.name), m.sourcePath, 0, 0, 0};
        if (!m.sourcePath.isEmpty()) {
            const QFileInfo info(m.sourcePath);
            // One missing or non-regular source stops the run before any archive is opened.
            if (!info.isFile())
                return fail(nullptr, ZipWriteResult::SourceMissing, m.sourcePath);
            e.size = info.size();
            statFile(m.sourcePath, e);
        }
        entries << e;
    }
    const QByteArray comment = options.comment.isEmpty() ? QByteArray() : gbkEncode(options.comment).left(255);
    // An empty plan goes to libzip, whose missing-file case is checked after zip_close.
    if (options.password.isEmpty() && !entries.isEmpty() && fitsWithoutZip64(entries))
        return writeZipInBlocks(archivePath, entries, comment, progress);
    return writeWithLibrary(archivePath, entries, comment, options.password, progress);
}

} // namespace vnk
