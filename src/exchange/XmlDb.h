#pragma once
// XMLDB.XML: the document of a data exchange package, in GBK with CR LF
// lines under a gb2312 declaration. Values that XML or GBK cannot carry as
// they stand are written so that the reader gives them back unchanged: a
// "]]>" and a CR leave their CDATA section for a moment, characters outside
// GBK become character references, and characters that XML forbids become
// a processing instruction <?char N?> (only the attributes cannot carry those).
#include "platform/FileNames.h"

#include <QFile>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace vnk {

struct PackageNode {
    QString ClassID, Category, TmpPageID, TmpContentID;
};

struct PackageAttachment {
    QString ForeignKey, FileName, FileSize, FileType, FileTime, FileTitle, FilePath;
};

struct PackageItem {
    QString IDKey, ClassID, ClassName, ClassRoute, Title, Author, Keywords, Content, Others, Source, Creator, Editor,
        BookMark, TimeCreate, TimeEdit;
    QList<PackageAttachment> attachments;
};

// The pieces of the document, as text.
QString xmlDbNodesLine(const QList<PackageNode>& nodes);
QString xmlDbItemText(const PackageItem& item);

class XmlDbWriter {
public:
    // Creates (or replaces) the file and writes the declaration and <XMLDB>.
    bool open(const QString& path);
    // "<Nodes>" and the Node line; nothing for no nodes.
    void writeNodes(const QList<PackageNode>& nodes);
    void beginItems();
    void writeItem(const PackageItem& item);
    // "</ItemList>", the Developer line and "</XMLDB>"; false when any
    // write failed.
    bool finish();
    QString errorString() const { return FileErrorText(m_file); }

private:
    void writeLine(const QString& line);
    QFile m_file;
    bool m_ok = false;
};

// Reads the document with the program's own scanner; a document beyond
// what the scanner knows (or a malformed one) is read again by the general
// XML parser, which accepts or refuses it and says why.
class XmlDbReader {
public:
    // Each returns false to stop the reading.
    using NodeHandler = std::function<bool(const PackageNode&)>;
    using ItemHandler = std::function<bool(const PackageItem&)>;
    enum Parsers { ScannerFirst, GeneralParserOnly };

    XmlDbReader() = default;
    explicit XmlDbReader(Parsers parsers) : m_scannerFirst(parsers == ScannerFirst) {}

    // Reads the document piece by piece, handing over each Node and each
    // Item in document order. False when the file cannot be read, is not
    // well-formed, or a handler stopped it.
    bool read(const QString& path, const NodeHandler& onNode, const ItemHandler& onItem);
    // The same from a device open for reading. A document the scanner left
    // is read again from the device's start (seeking, or closing and opening
    // a sequential one); each piece is handed over once all the same.
    bool read(QIODevice& device, const NodeHandler& onNode, const ItemHandler& onItem);
    QString errorString() const { return m_error; }
    bool stopped() const { return m_stopped; }
    // True when the last document went to the general parser.
    bool fellBack() const { return m_fellBack; }

private:
    struct Parser;
    bool readByLibrary(QIODevice& device, const NodeHandler& onNode, const ItemHandler& onItem);
    bool m_scannerFirst = true;
    QString m_error;
    bool m_stopped = false;
    bool m_fellBack = false;
};

} // namespace vnk
