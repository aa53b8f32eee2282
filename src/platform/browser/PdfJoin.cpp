/*
 * Joins PDFs held in memory into one qpdf document, page by page, and writes the result through a
 * Qt device. Each added part is read by qpdf from its own copy of the bytes, and those bytes stay
 * stored beside that reading, because the joined pages keep reading their contents from them until
 * `write`. `write` attaches an Info dictionary with any title and creator, then streams the
 * document through DevicePipeline, which turns a short device write into an exception.
 */
#include "platform/browser/PdfJoin.h"

#include <QIODevice>

// qpdf's own smart pointers are std::shared_ptr.
#define POINTERHOLDER_TRANSITION 4

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <list>
#include <stdexcept>

namespace vnk {

namespace {

// qpdf's output into a device; a refused write ends the writing at once.
class DevicePipeline : public Pipeline {
public:
    explicit DevicePipeline(QIODevice* device) : Pipeline("device", nullptr), m_device(device) {}
    void write(unsigned char const* data, size_t len) override
    {
        // A short write throws Refused so qpdf stops at the first failure; write() catches it and
        // returns false with the error text cleared.
        if (len > 0 && m_device->write(reinterpret_cast<const char*>(data), qint64(len)) != qint64(len))
            throw Refused();
    }
    void finish() override {}
    struct Refused : std::runtime_error {
        Refused() : std::runtime_error("write refused") {}
    };

private:
    QIODevice* m_device;
};

} // namespace

struct PdfJoin::Parts {
    QPDF joined;
    // Each part's bytes and its reading: the joined pages read their
    // contents from them until the file is written.
    struct Part {
        QByteArray bytes;
        QPDF pdf;
    };
    // A std::list never moves its elements on emplace_back, so each part's QPDF goes on reading
    // from a buffer whose address stays fixed.
    std::list<Part> parts;
    int pages = 0;
    QString title;
    QString creator;
};

PdfJoin::PdfJoin() : m(std::make_unique<Parts>())
{
    m->joined.setSuppressWarnings(true);
    m->joined.emptyPDF();
}

PdfJoin::~PdfJoin() = default;

int PdfJoin::add(const QByteArray& pdf, const std::function<bool(int page)>& take)
{
    // The part is put in the list before it is parsed, so its bytes live as long as the pages
    // taken from it; it is popped again on a parse failure or when no page is taken.
    Parts::Part& part = m->parts.emplace_back();
    part.bytes = pdf;
    try {
        part.pdf.setSuppressWarnings(true);
        part.pdf.processMemoryFile("part", part.bytes.constData(), size_t(part.bytes.size()));
        QPDFPageDocumentHelper into(m->joined);
        const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(part.pdf).getAllPages();
        int taken = 0;
        for (size_t i = 0; i < pages.size(); ++i) {
            if (!take(int(i)))
                continue;
            into.addPage(pages[i], false);
            ++taken;
        }
        m->pages += taken;
        // Example: a 5-page part that take refuses entirely still returns 5, but adds no pages and
        // keeps no bytes.
        if (taken == 0)
            m->parts.pop_back();
        return int(pages.size());
    } catch (const std::exception&) {
        m->parts.pop_back();
        return -1;
    }
}

int PdfJoin::pageCount() const
{
    return m->pages;
}

void PdfJoin::setTitle(const QString& title)
{
    m->title = title;
}

void PdfJoin::setCreator(const QString& creator)
{
    m->creator = creator;
}

bool PdfJoin::write(QIODevice* device, QString* error)
{
    try {
        QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
        if (!m->title.isEmpty())
            info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(m->title.toStdString()));
        if (!m->creator.isEmpty())
            info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(m->creator.toStdString()));
        m->joined.getTrailer().replaceKey("/Info", m->joined.makeIndirectObject(info));
        DevicePipeline out(device);
        QPDFWriter writer(m->joined);
        writer.setOutputPipeline(&out);
        // Object streams keep a file of many pages small.
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.write();
        return true;
    } catch (const DevicePipeline::Refused&) {
        if (error)
            error->clear();
        return false;
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return false;
    }
}

} // namespace vnk
