#pragma once
// One record's page of the e-book.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace vnk {

struct EBookRecord {
    qint64 ID = 0;
    QString IDKey, Title, Keywords, Content, Author, Others, Creator, Editor, TimeCreate, TimeEdit, Source;
};

// Stored file names (17 digits, a point, an extension) in record HTML get
// "./Attachment/" in front, so the page beside the project's Attachment
// folder reaches them. Each name counts once, spelt as first met; every
// reference spelt that way is rewritten once. Names that are part of a
// longer path or address are left alone.
QString PrefixStoredNames(const QString& content);

// The Source field as the page shows it: a link opening in a new window when
// it holds "http://", else the text as stored.
QString SourceText(const QString& source);

// The record page: the template with the record's values in its markers.
QString FillRecordPage(const QString& pageTemplate, const EBookRecord& record);

// The page file's name: the key and ".htm" in small letters. Empty when the
// key cannot name a file in the work folder.
QString RecordPageFileName(const QString& idKey);

// The template with its inline scripts and styles moved into files the
// book's pages share: every page carried them whole, most of a book's
// bytes, which the compiler packs one by one. `pieces` holds each moved
// text and its file name; a text met first is given the next name
// ("vnkpage1.js", "vnkpage2.css", ...). A piece that may hold a record's
// marker ("$"), or a character GBK cannot write, stays in the page.
using SharedPieces = QList<QPair<QString, QString>>;
QString ShareTemplatePieces(const QString& pageTemplate, SharedPieces& pieces);

// HTML text in GBK; characters GBK cannot hold are written as character
// references instead of "?".
QByteArray gbkHtmlBytes(const QString& html);

} // namespace vnk
