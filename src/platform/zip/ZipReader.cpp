#include "platform/zip/ZipReader.h"

#include "platform/FileOps.h"
#include "platform/zip/ZipEntryName.h"
#include "platform/zip/ZipReason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <zip.h>

namespace vnk {

namespace {

constexpr zip_uint16_t kUtf8NameField = 0x7075; // Info-ZIP's Unicode path

struct ArchiveCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using Member = std::unique_ptr<zip_file_t, FileCloser>;

UnzipResult result(UnzipResult::Status status, const QString& entry = {}, const QString& detail = {})
{
    UnzipResult r;
    r.status = status;
    r.entry = entry;
    r.detail = detail;
    return r;
}

Archive openArchive(const QString& path, UnzipResult& r)
{
    if (!QFileInfo(path).isFile()) {
        r = result(UnzipResult::NoArchive, {}, path);
        return nullptr;
    }
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        r = result(UnzipResult::NoArchive, {}, zipReason(&ze));
        zip_error_fini(&ze);
    }
    return Archive(za);
}

// The name of an entry: its raw bytes, decoded as the archive says. libzip
// gives the same bytes for a name in strict mode only when the entry is
// flagged UTF-8 (or plain ASCII); Info-ZIP's Unicode field wins where present.
QString entryName(zip_t* za, zip_uint64_t i)
{
    const char* raw = zip_get_name(za, i, ZIP_FL_ENC_RAW);
    const char* strict = zip_get_name(za, i, ZIP_FL_ENC_STRICT);
    if (!raw)
        return {};
    const QByteArray rawBytes(raw);
    const QByteArray strictBytes(strict ? strict : "");
    if (rawBytes == strictBytes)
        return decodeEntryName(rawBytes, true);
    zip_uint16_t length = 0;
    if (zip_file_extra_field_get_by_id(za, i, kUtf8NameField, 0, &length, ZIP_FL_CENTRAL))
        return QString::fromUtf8(strictBytes);
    return decodeEntryName(rawBytes, false);
}

ZipEntry describe(zip_t* za, zip_uint64_t i)
{
    ZipEntry e;
    e.name = entryName(za, i);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, i, 0, &st) == 0) {
        if (st.valid & ZIP_STAT_SIZE)
            e.size = qint64(st.size);
        if (st.valid & ZIP_STAT_COMP_SIZE)
            e.compressedSize = qint64(st.comp_size);
        if (st.valid & ZIP_STAT_MTIME)
            e.modified = QDateTime::fromSecsSinceEpoch(st.mtime);
        if (st.valid & ZIP_STAT_ENCRYPTION_METHOD)
            e.encrypted = st.encryption_method != ZIP_EM_NONE;
    }
    e.directory = e.name.endsWith(QLatin1Char('/')) || e.name.endsWith(QLatin1Char('\\'));
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, i, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
        const mode_t mode = attributes >> 16;
        const mode_t type = mode & S_IFMT;
        if (type == S_IFDIR)
            e.directory = true;
        else if (type != 0 && type != S_IFREG)
            e.special = true;
    }
    return e;
}

// The folder below `root` that a file is written into, made when missing;
// empty when it would lie outside `root` (a link among the folders).
QString folderInside(const QString& root, const QString& relativeFolder)
{
    const QString folder = relativeFolder.isEmpty() ? root : root + QLatin1Char('/') + relativeFolder;
    if (!QDir().mkpath(folder))
        return {};
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || !isInsideFolder(canonical, root))
        return {};
    return folder;
}

// The next bytes of a member, never beyond its declared size (-1 with
// `status` set when it fails). At the declared end one byte more is asked
// for on its own: a member that inflates further is seen, and so is one
// that fails its check sum, which libzip tells only to a read that gets
// nothing else (a read across the end hands over the bytes and drops it).
zip_int64_t readDeclared(zip_file_t* member, char* data, qint64 maxSize, qint64 declared, qint64 done,
                         UnzipResult::Status& status)
{
    if (done < declared) {
        const zip_int64_t n = zip_fread(member, data, zip_uint64_t(std::min(maxSize, declared - done)));
        if (n < 0)
            status = UnzipResult::BadArchive;
        else if (n == 0)
            status = UnzipResult::BadArchive; // shorter than declared
        return n > 0 ? n : -1;
    }
    char beyond = 0;
    const zip_int64_t n = zip_fread(member, &beyond, 1);
    if (n != 0) {
        status = n < 0 ? UnzipResult::BadArchive : UnzipResult::Oversized;
        return -1;
    }
    return 0;
}

// The bytes of a member on their way to its file.
constexpr qint64 kChunk = 256 * 1024;

// `buffer` holds kChunk bytes. One buffer serves every member: a block of this
// size freed and made again for each of a thousand small files costs more
// than their bytes, the memory going back to the system each time.
UnzipResult writeMember(zip_t* za, zip_uint64_t i, const ZipEntry& e, const QString& path, const UnzipOptions& options,
                        qint64& done, qint64 total, char* buffer)
{
    zip_file_t* opened = nullptr;
    if (e.encrypted) {
        const QString password = options.password ? options.password(e.name) : QString();
        if (password.isEmpty())
            return result(UnzipResult::NeedPassword, e.name);
        opened = zip_fopen_index_encrypted(za, i, 0, password.toUtf8().constData());
        if (!opened && zip_error_code_zip(zip_get_error(za)) == ZIP_ER_WRONGPASSWD)
            return result(UnzipResult::WrongPassword, e.name);
    } else {
        opened = zip_fopen_index(za, i, 0);
    }
    if (!opened)
        return result(UnzipResult::BadArchive, e.name, zipReason(za));
    Member member(opened);

    // A link in the way is replaced, never written through.
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return result(UnzipResult::WriteFailed, e.name, FileErrorText(out));

    auto failWith = [&](UnzipResult::Status status, const QString& detail) {
        out.close();
        QFile::remove(path);
        return result(status, e.name, detail);
    };
    qint64 written = 0;
    for (;;) {
        UnzipResult::Status status = UnzipResult::Ok;
        const zip_int64_t n = readDeclared(member.get(), buffer, kChunk, e.size, written, status);
        if (n < 0)
            return failWith(status, status == UnzipResult::Oversized ? QString::number(e.size)
                                    : written < e.size                ? ZipErrorText(ZIP_ER_EOF)
                                                                      : zipReason(member.get()));
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            return failWith(UnzipResult::WriteFailed, FileErrorText(out));
        written += n;
        done += n;
        if (options.progress && !options.progress(done, total, e.name))
            return failWith(UnzipResult::Cancelled, {});
    }
    out.close();
    if (e.modified.isValid())
        out.setFileTime(e.modified, QFileDevice::FileModificationTime);
    return result(UnzipResult::Ok);
}

} // namespace

UnzipResult listZip(const QString& archivePath, QList<ZipEntry>& entries)
{
    entries.clear();
    UnzipResult r;
    Archive za = openArchive(archivePath, r);
    if (!za)
        return r;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i)
        entries << describe(za.get(), zip_uint64_t(i));
    return r;
}

UnzipResult extractZip(const QString& archivePath, const QString& targetFolder, const UnzipOptions& options)
{
    UnzipResult r;
    Archive za = openArchive(archivePath, r);
    if (!za)
        return r;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);

    // Every name and size is checked before anything is written.
    QList<ZipEntry> entries;
    QStringList paths;
    QList<bool> included;
    qint64 all = 0, total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const ZipEntry e = describe(za.get(), zip_uint64_t(i));
        const QString path = safeEntryPath(e.name);
        if (path.isEmpty() && !e.directory)
            return result(UnzipResult::UnsafeName, e.name);
        if (e.special)
            return result(UnzipResult::Special, e.name);
        if (e.size < 0 || e.size > options.maxTotal - all)
            return result(UnzipResult::TooLarge, e.name);
        all += e.directory ? 0 : e.size;
        included << (!options.include || options.include(e.name));
        total += e.directory || !included.last() ? 0 : e.size;
        entries << e;
        paths << path;
    }
    errno = 0;
    if (!QDir().mkpath(targetFolder))
        return result(UnzipResult::WriteFailed, {}, errno != 0 ? SystemErrorText(errno) : QStringLiteral("无法创建文件夹"));
    const QString root = QFileInfo(targetFolder).canonicalFilePath();
    const QStorageInfo storage(root);
    if (storage.isValid() && storage.bytesAvailable() >= 0 && total > storage.bytesAvailable())
        return result(UnzipResult::TooLarge, {}, QString::number(total));

    qint64 done = 0;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (int i = 0; i < entries.size(); ++i) {
        const ZipEntry& e = entries[i];
        if (paths[i].isEmpty() || !included[i])
            continue; // a folder entry for the target itself, or a member not asked for
        const int slash = paths[i].lastIndexOf(QLatin1Char('/'));
        if (e.directory) {
            if (folderInside(root, paths[i]).isEmpty())
                return result(UnzipResult::UnsafeName, e.name);
            continue;
        }
        const QString folder = folderInside(root, slash < 0 ? QString() : paths[i].left(slash));
        if (folder.isEmpty())
            return result(UnzipResult::UnsafeName, e.name);
        const QString file = folder + QLatin1Char('/') + paths[i].mid(slash + 1);
        if (QFileInfo(file).isDir())
            return result(UnzipResult::WriteFailed, e.name, SystemErrorText(EISDIR));
        UnzipResult one = writeMember(za.get(), zip_uint64_t(i), e, file, options, done, total, buffer.data());
        if (!one.ok()) {
            one.written = r.written;
            return one;
        }
        r.written << paths[i];
    }
    return r;
}

struct ZipMemberDevice::State {
    Archive archive;
    Member member;
    ZipEntry entry;
    qint64 read = 0;
};

ZipMemberDevice::ZipMemberDevice(const QString& archivePath, int index) : m_archivePath(archivePath), m_index(index)
{
}

ZipMemberDevice::~ZipMemberDevice()
{
    close();
}

bool ZipMemberDevice::open(OpenMode mode)
{
    if (mode != QIODevice::ReadOnly)
        return false;
    close();
    m_status = UnzipResult();
    auto state = std::make_unique<State>();
    state->archive = openArchive(m_archivePath, m_status);
    if (!state->archive)
        return false;
    state->entry = describe(state->archive.get(), zip_uint64_t(m_index));
    zip_file_t* opened = state->entry.encrypted ? nullptr : zip_fopen_index(state->archive.get(), zip_uint64_t(m_index), 0);
    if (!opened) {
        m_status = result(UnzipResult::BadArchive, state->entry.name, zipReason(state->archive.get()));
        return false;
    }
    state->member.reset(opened);
    m_state = state.release();
    return QIODevice::open(mode);
}

void ZipMemberDevice::close()
{
    delete m_state;
    m_state = nullptr;
    if (isOpen())
        QIODevice::close();
}

qint64 ZipMemberDevice::readData(char* data, qint64 maxSize)
{
    if (!m_state || !m_status.ok())
        return -1;
    State& s = *m_state;
    UnzipResult::Status status = UnzipResult::Ok;
    const zip_int64_t n = readDeclared(s.member.get(), data, maxSize, s.entry.size, s.read, status);
    if (n < 0) {
        const QString reason = zipReason(s.member.get());
        const QString detail = status == UnzipResult::Oversized ? QString::number(s.entry.size)
                               : reason.isEmpty()               ? ZipErrorText(ZIP_ER_EOF)
                                                                : reason;
        m_status = result(status, s.entry.name, detail);
        setErrorString(m_status.detail);
        return -1;
    }
    s.read += n;
    return n;
}

} // namespace vnk
