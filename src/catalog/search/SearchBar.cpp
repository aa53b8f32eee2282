/*
 * Builds the search strip (a scope box, a field box, a search text box and a 检索 button) and checks
 * search text before any search runs. Enter in the text box and a click on the button both go
 * through cmdSearch_Click, which keeps the text in tmpSearchstring, adds accepted text to the
 * history and emits searchRequested. runBarSearch then searches with that stored text and the
 * current field and scope. RunPageSearch applies the same checks to a search asked for from the
 * view page, always across all categories, then runs it itself and reports through
 * pageSearchListed and writeViewPage.
 */
#include "catalog/search/SearchBar.h"
#include "core/AppPaths.h"

#include "common/search/Translate.h"
#include "core/RunState.h"
#include "platform/Forms.h"

#include <QComboBox>
#include <QCoreApplication>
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

namespace {
// The characters the search box refuses as they are typed; IsRefusedSearchChar checks against the
// same set.
const QString kRefusedSearchChars = QStringLiteral("'[]|/\\<>:\"");
}

bool IsRefusedSearchChar(QChar c)
{
    return kRefusedSearchChars.contains(c);
}

bool SearchLengthOk(const QString& text)
{
    // Counts code points, not UTF-16 units, so a character outside the Basic Multilingual Plane
    // counts once. "中国" (2) passes, while a single letter or 21 characters fail.
    const qsizetype n = text.toUcs4().size();
    return n >= 2 && n <= 20;
}


SearchBar::SearchBar(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("fraSearch"));
    comClass = new QComboBox(this);
    comClass->setObjectName(QStringLiteral("comClass"));
    // Starts with an empty current-category entry beside 所有分类 until a category name is set.
    setCategoryName(QString());

    comFields = new QComboBox(this);
    comFields->setObjectName(QStringLiteral("comFields"));
    const QStringList fields = {QStringLiteral("标题"), QStringLiteral("内容"), QStringLiteral("作者"), QStringLiteral("关键词")};
    // Each field entry carries its position as data, which fieldIndex returns and SearchFieldName
    // turns into a field name.
    for (int i = 0; i < fields.size(); ++i)
        comFields->addItem(fields[i], i);
    comFields->setCurrentIndex(0);

    txtSearchString = new SearchBox(this);
    txtSearchString->setObjectName(QStringLiteral("txtSearchString"));
    txtSearchString->setToolTip(QStringLiteral(" Press [Enter] Key to Search! "));
    // Refused characters are stopped as they are typed, and the message lists them.
    txtSearchString->setRefusedCharacters(kRefusedSearchChars, SearchRefusedCharMessage());
    connect(txtSearchString, &SearchBox::searchRequested, this, [this] { cmdSearch_Click(); });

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

// Each entry carries the scope it stands for, so that what the box shows is
// what the search covers, whichever entries it holds.
void SearchBar::setCategoryName(const QString& name)
{
    // Rebuilt on every call, with the current category first and selected, so a new name also
    // resets the scope to that category.
    comClass->clear();
    comClass->addItem(name, int(ScopeCurrentCategory));
    comClass->addItem(QStringLiteral("所有分类"), int(ScopeAllCategories));
    comClass->setCurrentIndex(0);
}

void SearchBar::resetScope()
{
    // Leaves only 所有分类, so scopeIndex gives ScopeAllCategories until setCategoryName runs again.
    comClass->clear();
    comClass->addItem(QStringLiteral("所有分类"), int(ScopeAllCategories));
    comClass->setCurrentIndex(0);
}

int SearchBar::fieldIndex() const
{
    // Uses the entry's data when it has any, else its position.
    return comFields->currentData().isValid() ? comFields->currentData().toInt() : comFields->currentIndex();
}

int SearchBar::scopeIndex() const
{
    return comClass->currentData().isValid() ? comClass->currentData().toInt() : comClass->currentIndex();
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
    // A search needs both a remembered project and its open database.
    return !SysSettings.LastProject.isEmpty() && CurrentDB.isOpen();
}

void SearchBar::addToHistory(const QString& text)
{
    txtSearchString->addToHistory(text);
}

void SearchBar::cmdSearch_Click()
{
    const QString text = searchBoxText();
    // Blank text or no open project ends here quietly, with no message.
    if (TrimBlanks(text).isEmpty() || !projectOpen())
        return;
    // Stored before the length check, so tmpSearchstring holds the text even when its length is
    // refused.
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
    // Only text that passed every check reaches the history and the signal.
    addToHistory(text);
    emit searchRequested();
}

ListFill SearchBar::runBarSearch(int lstNumber) const
{
    // Uses the text stored at the last accepted click, but the field and scope the boxes show now,
    // under the last category node.
    return SearchRecords(tmpSearchstring, SearchFieldName(fieldIndex()), scopeIndex(), SysSettings.LastNode, lstNumber);
}

void SearchBar::RunPageSearch(const PageSearchValues& values)
{
    if (!projectOpen())
        return;
    const QString text = values.searchString;
    const QString field = PageSearchFieldName(values.searchField);

    // Writing the page again empties its text box.
    emit writeViewPage(HomePageHtml());
    // The page's text is shown in the search box and stored before the checks, as in
    // cmdSearch_Click.
    setSearchBoxText(text);
    tmpSearchstring = text;
    // A length refusal here uses a plain OK box, and the text stays in the search box.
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

    // Always across all categories with no category node; the whole listing is read with progress
    // shown over the window.
    const ListFill fill = RunListQueryWithProgress(SearchListQuery(text, field, ScopeAllCategories, QString()),
                                                   ListItemStyle::PageSearch, window());
    // The listing is handed on before any message, even when it failed or is empty.
    emit pageSearchListed(fill);
    if (!fill.ok())
        MsgBox(fill.error, vbExclamation, {}, this);
    else if (fill.items.isEmpty())
        MsgBox(NoRecordsFoundMessage(), vbInformation, ProgramTitle(), this);
    // Every search that passed the checks ends with an empty box and the page rewritten with a
    // result line for the row count and text.
    clearSearchBox();
    emit writeViewPage(HomePageHtml(SearchResultLine(fill.rowCount, text)));
}

} // namespace vnk
