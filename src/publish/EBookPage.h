#pragma once
// One record's page of the e-book.
#include <QByteArray>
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

// HTML text in GBK; characters GBK cannot hold are written as character
// references instead of "?".
QByteArray gbkHtmlBytes(const QString& html);

} // namespace vnk
