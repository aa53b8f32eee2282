// The record pane's source view of a long body: the program's own plain
// text box over the editor page's editing surface. What is typed in it is
// the body: every read of the page (a save, the question on leaving) first
// hands it to the page, where it counts as a change of the body.
#include "records/RecordPane.h"

#include "platform/Forms.h"
#include "platform/browser/WebBrowser.h"
#include "records/editor/SourceView.h"

#include <QPlainTextEdit>
#include <QWebEnginePage>

namespace vnk {

void RecordPane::toggleSourceView(bool asHanded)
{
    if (!m_sourceView)
        return;
    if (m_sourceView->isShown())
        closeSourceView(true);
    else
        openSourceView(asHanded);
}

void RecordPane::openSourceView(bool asHanded)
{
    // Only a record the page holds (or is taking) has a source to show.
    if (m_contents != Contents::Filled && m_contents != Contents::Loading)
        return;
    m_sourceView->showOpening();
    const quint64 turn = ++m_sourceTurn;
    // The body as the program handed it over, untouched since: the program
    // has it, and megabytes need not come back from the page first. The
    // page says so only once that body is in (a body handed back from the
    // source view, say, which the program has not seen arrive).
    if (asHanded) {
        m_sourceView->setText(m_editorPage.handedBody());
        m_editor->page()->runJavaScript(QStringLiteral("typeof vnkSourceOutside=='function'&&vnkSourceOutside(true)"));
        return;
    }
    m_editorPage.readBodyLater(this, [this, turn](std::optional<QString> body) {
        if (turn != m_sourceTurn || !m_sourceView->isShown())
            return;
        if (!body) {
            closeSourceView(false);
            MsgBox(QStringLiteral("编辑页面没有响应，源码没有打开。"), vbExclamation, {}, ownerWindow());
            return;
        }
        m_sourceView->setText(*body);
    });
    // After the read: the body comes back first, the buttons go off meanwhile.
    m_editor->page()->runJavaScript(QStringLiteral("typeof vnkSourceOutside=='function'&&vnkSourceOutside(true)"));
}

void RecordPane::closeSourceView(bool keep)
{
    if (!m_sourceView || !m_sourceView->isShown())
        return;
    if (keep)
        handSourceBack();
    ++m_sourceTurn;
    m_sourceView->close();
    if (m_editorPage.isShown())
        m_editor->page()->runJavaScript(QStringLiteral("typeof vnkSourceOutside=='function'&&vnkSourceOutside(false)"));
}

void RecordPane::handSourceBack()
{
    if (!m_sourceView || !m_sourceView->isOpen() || !m_sourceView->changed())
        return;
    if (m_contents != Contents::Filled && m_contents != Contents::Loading)
        return;
    const QString text = m_sourceView->takeText();
    // The body goes in by address, as any fill; until it is in, reads give
    // it. It differs from the body loaded or saved, so it counts as a change.
    if (m_editorPage.fillInputs({{QStringLiteral("content1"), text}}, true).ok) {
        if (m_contents == Contents::Filled)
            m_contents = Contents::Loading;
    } else {
        // Not taken (the read after this says the page did not answer): it
        // stays a change of the source view, handed over again next time.
        m_sourceView->keepChanged();
    }
}

void RecordPane::showSavedSource(const QString& body)
{
    if (m_sourceView && m_sourceView->isOpen())
        m_sourceView->setText(body);
}

} // namespace vnk
