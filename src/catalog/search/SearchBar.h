#pragma once
#include "core/util/StrConvert.h"
// The search bar above the record pane (frame fraSearch) and the page search
// of the home page. The bar checks what is typed, keeps the history of the
// run and asks the main window to list the records; the page search runs
// its query itself and hands the main window the items and the page to write.
#include "catalog/search/SearchPage.h"
#include "catalog/search/SearchQueries.h"
#include "common/SearchBox.h"

#include <QFrame>
#include <QStringList>

class QComboBox;

namespace vnk {

class CommandButton;

// Texts of the messages.
QString SearchLengthMessage();       // "检索字符串长度不得小于 2 或 大于 20 ！"
QString SearchRefusedCharMessage();  // "检索词不能包含： / \ : ' " < > |"
QString NoRecordsFoundMessage();     // "无相关记录 ！"

// Characters the search box refuses while typing.
bool IsRefusedSearchChar(QChar c);
// 2 to 20 characters (a Chinese character counts as one).
bool SearchLengthOk(const QString& text);

class SearchBar : public QFrame {
    Q_OBJECT
public:
    explicit SearchBar(QWidget* parent = nullptr);

    QComboBox* comClass = nullptr;        // 0 the selected category's name, 1 "所有分类"; item data the SearchScope
    QComboBox* comFields = nullptr;       // "标题", "内容", "作者", "关键词" (item data 0 to 3)
    SearchBox* txtSearchString = nullptr; // its list is the history
    CommandButton* cmdSearch = nullptr;   // "检索  "

    // Item 0 of the scope choice: the selected category's name.
    void setCategoryName(const QString& name);
    // No category chosen yet (a project just opened): the one entry
    // "所有分类", and the search covers the whole project.
    void resetScope();
    int fieldIndex() const;
    // The SearchScope of the chosen entry.
    int scopeIndex() const;
    QString searchBoxText() const;
    void setSearchBoxText(const QString& text);
    // The record list empties the box after every fill.
    void clearSearchBox();
    const SearchHistory& history() const { return txtSearchString->history(); }

    // The bar's search (Click of cmdSearch, Enter in the box).
    void cmdSearch_Click();
    // The page search, with the values read from the search page.
    void RunPageSearch(const PageSearchValues& values);

    // The bar's search as the record list runs it once searchRequested came:
    // the text of tmpSearchstring in the chosen field and scope.
    ListFill runBarSearch(int lstNumber = 0) const;

signals:
    // The text passed every check: fill the record list as a search
    // (Fill_ListView with 0 and no tag, or runBarSearch()).
    void searchRequested();
    // Write this page into the view browser WebBrowser1.
    void writeViewPage(const QString& html);
    // The page search's listing: empty the record list, then add the items;
    // when rowCount is 1 or more, status panel 1 shows SumStatusText(rowCount).
    void pageSearchListed(const vnk::ListFill& fill);

private:
    bool projectOpen() const;
    void addToHistory(const QString& text);
};

} // namespace vnk
