#include "catalog/search/SearchBar.h"
#include "core/AppPaths.h"

#include "common/search/Translate.h"
#include "core/RunState.h"
#include "platform/Forms.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include "controls/commandbutton/CommandButton.h"

namespace vnk {

QString SearchLengthMessage()
{
    return QStringLiteral("检索字符串长度不得小于 2 或 大于 20 ！");
}

QString SearchRefusedCharMessage()
{
    return QStringLiteral("检索词不能包含： / \\ : ' \" < > |");
}

QString NoRecordsFoundMessage()
{
    return QStringLiteral("无相关记录 ！");
}

bool IsRefusedSearchChar(QChar c)
{
    static const QString refused = QStringLiteral("'[]|/\\<>:\"");
    return refused.contains(c);
}

bool SearchLengthOk(const QString& text)
{
    const qsizetype n = text.toUcs4().size();
    return n >= 2 && n <= 20;
}


bool SearchHistory::add(const QString& text)
{
    for (const QString& e : m_entries)
        if (e.compare(text, Qt::CaseInsensitive) == 0)
            return false;
    m_entries.append(text);
    return true;
}

SearchBar::SearchBar(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("fraSearch"));
    comClass = new QComboBox(this);
    comClass->setObjectName(QStringLiteral("comClass"));
    comClass->addItem(QString());
    comClass->addItem(QStringLiteral("所有分类"));
    comClass->setCurrentIndex(0);

    comFields = new QComboBox(this);
    comFields->setObjectName(QStringLiteral("comFields"));
    const QStringList fields = {QStringLiteral("标题"), QStringLiteral("内容"), QStringLiteral("作者"), QStringLiteral("关键词")};
    for (int i = 0; i < fields.size(); ++i)
        comFields->addItem(fields[i], i);
    comFields->setCurrentIndex(0);

    txtSearchString = new QComboBox(this);
    txtSearchString->setObjectName(QStringLiteral("txtSearchString"));
    txtSearchString->setEditable(true);
    // The history is kept by the bar itself: Enter must not add entries.
    txtSearchString->setInsertPolicy(QComboBox::NoInsert);
    txtSearchString->setDuplicatesEnabled(false);
    txtSearchString->setToolTip(QStringLiteral(" Press [Enter] Key to Search! "));
    // The combo box takes the keys and hands them to its line edit itself,
    // past any filter on the line edit: the filter sits on the box.
    txtSearchString->installEventFilter(this);

    cmdSearch = new CommandButton(this);
    cmdSearch->setCaption(QStringLiteral("检索  "));
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    cmdSearch->setFont(mapFont(QStringLiteral("宋体"), 9));
    cmdSearch->setForeHover(0xC00000);
    cmdSearch->setFixedSize(twipsToPixels(1095), twipsToPixels(345));
    connect(cmdSearch, &CommandButton::Click, this, [this] { cmdSearch_Click(); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(comClass, 2);
    layout->addWidget(comFields, 1);
    layout->addWidget(txtSearchString, 4);
    layout->addWidget(cmdSearch);
}

void SearchBar::setCategoryName(const QString& name)
{
    comClass->clear();
    comClass->addItem(name);
    comClass->addItem(QStringLiteral("所有分类"));
    comClass->setCurrentIndex(0);
}

int SearchBar::fieldIndex() const
{
    return comFields->currentData().isValid() ? comFields->currentData().toInt() : comFields->currentIndex();
}

int SearchBar::scopeIndex() const
{
    return comClass->currentIndex();
}

QString SearchBar::searchBoxText() const
{
    return txtSearchString->currentText();
}

void SearchBar::setSearchBoxText(const QString& text)
{
    txtSearchString->setEditText(text);
}

void SearchBar::clearSearchBox()
{
    txtSearchString->setEditText(QString());
}

bool SearchBar::projectOpen() const
{
    return !SysSettings.LastProject.isEmpty() && CurrentDB.isOpen();
}

void SearchBar::addToHistory(const QString& text)
{
    if (!m_history.add(text))
        return;
    // The list mirrors the history; adding an entry must not change the box.
    const QString typed = txtSearchString->currentText();
    txtSearchString->addItem(text);
    txtSearchString->setEditText(typed);
}

void SearchBar::cmdSearch_Click()
{
    const QString text = searchBoxText();
    if (TrimBlanks(text).isEmpty() || !projectOpen())
        return;
    tmpSearchstring = text;
    if (!SearchLengthOk(text)) {
        MsgBox(SearchLengthMessage(), vbInformation, {}, this);
        txtSearchString->setFocus();
        return;
    }
    // A condition the database would refuse, or one that would reach outside
    // the chosen scope, is stopped here with its reason; the text stays.
    const SearchCondition c = translateChecked(text, SearchFieldName(fieldIndex()));
    if (!c.ok()) {
        MsgBox(c.error, vbExclamation, {}, this);
        txtSearchString->setFocus();
        return;
    }
    addToHistory(text);
    emit searchRequested();
}

ListFill SearchBar::runBarSearch(int lstNumber) const
{
    return SearchRecords(tmpSearchstring, SearchFieldName(fieldIndex()), scopeIndex(), SysSettings.LastNode, lstNumber);
}

bool SearchBar::txtSearchString_KeyPress(QChar typed)
{
    if (IsRefusedSearchChar(typed)) {
        MsgBox(SearchRefusedCharMessage(), vbOKOnly, {}, this);
        txtSearchString->setFocus();
        return false;
    }
    return true;
}

bool SearchBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtSearchString && event->type() == QEvent::InputMethod) {
        // Text composed by an input method is typed too: refused characters
        // in it are dropped with the same message.
        auto* im = static_cast<QInputMethodEvent*>(event);
        const QString commit = im->commitString();
        QString kept;
        QChar refused;
        for (const QChar c : commit) {
            if (IsRefusedSearchChar(c))
                refused = c;
            else
                kept += c;
        }
        if (!refused.isNull()) {
            QInputMethodEvent filtered(im->preeditString(), im->attributes());
            filtered.setCommitString(kept, im->replacementStart(), im->replacementLength());
            QCoreApplication::sendEvent(txtSearchString->lineEdit(), &filtered);
            txtSearchString_KeyPress(refused); // the message
            return true;
        }
    }
    if (watched == txtSearchString && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            cmdSearch_Click();
            return true;
        }
        // Only typed characters are filtered; pasted text is not.
        if (key->text().size() == 1 && !(key->modifiers() & Qt::ControlModifier)
            && !txtSearchString_KeyPress(key->text().at(0)))
            return true;
    }
    return QFrame::eventFilter(watched, event);
}

void SearchBar::RunPageSearch(const PageSearchValues& values)
{
    if (!projectOpen())
        return;
    const QString text = values.searchString;
    const QString field = PageSearchFieldName(values.searchField);

    // Writing the page again empties its text box.
    emit writeViewPage(HomePageHtml());
    setSearchBoxText(text);
    tmpSearchstring = text;
    if (!SearchLengthOk(text)) {
        MsgBox(SearchLengthMessage(), vbOKOnly, {}, this);
        return;
    }
    const SearchCondition c = translateChecked(text, field);
    if (!c.ok()) {
        MsgBox(c.error, vbExclamation, {}, this);
        return;
    }
    addToHistory(text);

    const ListFill fill = RunListQueryWithProgress(SearchListQuery(text, field, ScopeAllCategories, QString()),
                                                   ListItemStyle::PageSearch, window());
    emit pageSearchListed(fill);
    if (!fill.ok())
        MsgBox(fill.error, vbExclamation, {}, this);
    else if (fill.items.isEmpty())
        MsgBox(NoRecordsFoundMessage(), vbInformation, ProgramTitle(), this);
    clearSearchBox();
    emit writeViewPage(HomePageHtml(SearchResultLine(fill.rowCount, text)));
}

} // namespace vnk
