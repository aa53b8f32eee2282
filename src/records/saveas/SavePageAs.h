#pragma once
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace vnk {

class WebBrowser;

// Keeps a copy of the page in the view browser, normally the record page:
// as an HTML file through the browser's own Save As dialog, or as a Word
// document made by the document converter. Both first write the page into
// resources/Editor/SaveAS.htm and show that copy in the view.
class SavePageAs : public QObject {
    Q_OBJECT
public:
    SavePageAs(WebBrowser* view, QWidget* owner, QObject* parent = nullptr);

    void File_Saveas_Htm_Click();
    // `title` names the suggested file (the record list's selected title).
    void File_Saveas_Doc_Click(const QString& title);

    // Writes SaveAS.htm and shows it; false (with a message shown) when the
    // page could not be read or the file not written.
    bool WriteSaveAsCopy(QString* html = nullptr);
    static QString SaveAsPath();

    // Where the Word document goes ("" cancels); tests replace the dialog.
    std::function<QString(const QString& suggested)> chooseWordFile;

signals:
    void wordDocumentSaved(const QString& path);

private:
    QString pageForConverter(const QString& html) const;

    WebBrowser* m_view = nullptr;
    QWidget* m_owner = nullptr;
    QString m_baseFolder; // where the shown page's relative addresses lead
};

} // namespace vnk
