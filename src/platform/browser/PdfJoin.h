#pragma once
// PDFs joined into one, page by page, their text and fonts as they are:
// the pages of a print that the engine made part by part become one file.
// Over qpdf; every part stays in memory until the file is written.
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;

namespace vnk {

class PdfJoin {
public:
    PdfJoin();
    ~PdfJoin();
    PdfJoin(const PdfJoin&) = delete;
    PdfJoin& operator=(const PdfJoin&) = delete;

    // The pages of `pdf` whose number in it (from 0) `take` accepts, put
    // after those added before; the number of its pages, -1 when it is no
    // PDF that can be read.
    int add(const QByteArray& pdf, const std::function<bool(int page)>& take);
    int pageCount() const;
    void setTitle(const QString& title);
    void setCreator(const QString& creator);
    // Writes the joined file to `device`; false (with `error` in words)
    // when it could not: the write stops at the first that fails.
    bool write(QIODevice* device, QString* error);

private:
    struct Parts;
    std::unique_ptr<Parts> m;
};

} // namespace vnk
