/*
 * Builds a throwaway disk folder inside a QTemporaryDir, named after the constructor's argument
 * plus ".DSK". It holds Database/ and Attachment/ folders, a database copied from the staged
 * VNK.QTX, and a help page. The database stays open read/write while addCategory, addRecord and
 * addTemplate insert rows, and seal() must run before the viewer uses the file; the destructor
 * closes it as well. folderChecksums lets a test compare a folder before and after the viewer
 * runs.
 */
#include "DiskFixture.h"

#include "TestPaths.h"
#include "platform/Gbk.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>

DiskFixture::DiskFixture(const QString& name)
{
    m_folder = m_dir.path() + QLatin1Char('/') + name + QStringLiteral(".DSK");
    QDir().mkpath(m_folder + QStringLiteral("/Database"));
    QDir().mkpath(m_folder + QStringLiteral("/Attachment"));
    const QString dbPath = m_folder + QStringLiteral("/Database/database.mdb");
    QFile::copy(QStringLiteral(VNK_STAGE_DIR "/resources/VNK.QTX"), dbPath);
    // Owner read and write are set so the database can be opened ReadWrite, whatever permissions
    // the copied file carries.
    QFile(dbPath).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    m_db.open(dbPath, vnk::Database::Mode::ReadWrite);
    writeFile(QStringLiteral("HELP/HELP.HTM"),
              "<html><head><title>help</title></head><body><h1 id='help'>Disk help</h1></body></html>");
}

DiskFixture::~DiskFixture()
{
    m_db.close();
}

void DiskFixture::useAsDiskFolder() const
{
    qputenv("ZEPH_DISK_FOLDER", m_folder.toUtf8());
}

// Creates any missing parent folders. If the file cannot be opened, nothing is written and no
// error is reported.
void DiskFixture::writeFile(const QString& relativePath, const QByteArray& bytes)
{
    const QString path = m_folder + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// Keys {{"A","1"}} give "[sysinfo]\r\nA=1\r\n", which is then written as GBK bytes.
void DiskFixture::writeIni(const QList<QPair<QString, QString>>& keys, const QString& fileName)
{
    QString text = QStringLiteral("[sysinfo]\r\n");
    for (const auto& [key, value] : keys)
        text += key + QLatin1Char('=') + value + QStringLiteral("\r\n");
    writeFile(fileName, vnk::gbkEncode(text));
}

void DiskFixture::addCategory(const QString& code, const QString& name, const QString& tmpPageId)
{
    m_db.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category, TmpPageID, TmpContentID) VALUES (?,?,?,'')"),
                 {code, name, tmpPageId});
}

qint64 DiskFixture::addRecord(const RecordSpec& s)
{
    // Shared by every fixture in the process and never reset, so generated keys stay distinct
    // across tests. The first one is "20080305140300101".
    static int serial = 100;
    const QString key = s.idKey.isEmpty() ? QStringLiteral("20080305140300%1").arg(++serial) : s.idKey;
    m_db.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Author, Keywords, Content, Others, Source,"
                                " Creator, Editor, TimeCreate, TimeEdit) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
                 {key, s.classId, s.title, s.author, s.keywords, s.content, s.others, s.source, QStringLiteral("录入者"),
                  QStringLiteral("编辑者"), QStringLiteral("2008-01-02 03:04:05"), s.timeEdit});
    // The id the database reports for the row just inserted.
    return m_db.lastInsertId();
}

void DiskFixture::addTemplate(const QString& tmpId, const QString& code)
{
    m_db.execute(QStringLiteral("INSERT INTO tblTemplate (TmpID, tmpMode, TmpCode, TmpName) VALUES (?, 1, ?, 'test')"),
                 {tmpId, code});
}

QString DiskFixture::addPicture(const QString& storedName, QSize size, QColor color)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    img.save(m_folder + QStringLiteral("/Attachment/") + storedName);
    // The name is returned whether or not the save succeeded.
    return storedName;
}

void DiskFixture::seal()
{
    m_db.close();
}

// Folders map to the marker "folder" and files to their hex SHA-256. Keys are paths relative to
// `folder`, and hidden and system entries are included.
QMap<QString, QByteArray> folderChecksums(const QString& folder)
{
    QMap<QString, QByteArray> sums;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isDir()) {
            sums.insert(QDir(folder).relativeFilePath(path), "folder");
            continue;
        }
        QFile f(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // A file that cannot be opened gets the hash of no data.
        if (f.open(QIODevice::ReadOnly))
            hash.addData(&f);
        sums.insert(QDir(folder).relativeFilePath(path), hash.result().toHex());
    }
    return sums;
}
