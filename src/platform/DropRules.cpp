#include "platform/DropRules.h"

#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QStringDecoder>
#include <QTextDocument>
#include <QToolTip>

namespace vnk {

namespace {

// The possible and proposed actions of an event as it stands, made a copy
// only. Qt gives these members no setters; a pointer to them taken in a
// derived class reaches them legally.
struct CopyOnly : QDropEvent {
    static void apply(QDropEvent* event)
    {
        event->*(&CopyOnly::m_actions) = Qt::CopyAction;
        event->*(&CopyOnly::m_defaultAction) = Qt::CopyAction;
        event->setDropAction(Qt::CopyAction);
    }
};

bool isDragEvent(const QEvent* event)
{
    return event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop;
}

class OutsideDropsAsCopies : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!isDragEvent(event))
            return false;
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->source())
            return false; // a drag of this program's own
        if (!(drop->possibleActions() & Qt::CopyAction)) {
            refuseDrop(drop);
            return true;
        }
        CopyOnly::apply(drop);
        return false;
    }
};

bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(decoder(bytes));
    return !decoder.hasError();
}

// The path bytes of a "file:" address: after "file://" and the host (none or
// "localhost"), percent-decoded. Empty for any other address.
QByteArray localPathBytes(const QByteArray& address)
{
    static const QByteArray scheme = "file://";
    if (!address.startsWith(scheme))
        return {};
    const qsizetype slash = address.indexOf('/', scheme.size());
    if (slash < 0)
        return {};
    const QByteArray host = address.mid(scheme.size(), slash - scheme.size());
    if (!host.isEmpty() && host.toLower() != "localhost")
        return {};
    return QByteArray::fromPercentEncoding(address.mid(slash));
}

} // namespace

bool acceptAsCopy(QDropEvent* event)
{
    if (!(event->possibleActions() & Qt::CopyAction)) {
        refuseDrop(event);
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void refuseDrop(QDropEvent* event)
{
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

void TakeOutsideDropsAsCopies()
{
    static OutsideDropsAsCopies* rule = nullptr;
    if (rule || !qApp)
        return;
    rule = new OutsideDropsAsCopies(qApp);
    qApp->installEventFilter(rule);
}

DroppedFiles DroppedLocalFiles(const QMimeData* data)
{
    DroppedFiles files;
    if (!data)
        return files;
    const QByteArray list = data->data(QStringLiteral("text/uri-list"));
    for (QByteArray line : list.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QByteArray path = localPathBytes(line);
        if (path.isEmpty())
            continue;
        // Only a name that comes back byte for byte from its text can be opened.
        if (isValidUtf8(path) && QFile::encodeName(QFile::decodeName(path)) == path)
            files.paths << QFile::decodeName(path);
        else
            files.unreadableNames << QString::fromUtf8(path);
    }
    return files;
}

QString UnreadableNamesText(const QStringList& names)
{
    return QStringLiteral("以下文件的名称不是 UTF-8 编码，程序无法读取，没有添加（请先给文件改名）：\r\n")
        + names.join(QStringLiteral("\r\n"));
}

void SayAtPointer(const QString& text, QPoint globalPos)
{
    if (globalPos == QPoint(-1, -1))
        globalPos = QCursor::pos();
    // Plain text: a name in it is never markup.
    QToolTip::showText(globalPos, Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
}

} // namespace vnk
