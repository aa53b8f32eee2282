#pragma once
#include "records/attachments/AttachmentIcons.h"
#include "records/attachments/AttachmentStore.h"

#include <QWidget>
#include <functional>

class QAction;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace vnk {

// What the pane needs of the main window around it.
struct AttachmentPaneHost {
    std::function<bool()> attachButtonDown;            // the tool bar's "AttatchPane" button is down
    std::function<bool()> paneClosed;                  // the splitter stands at its closed place
    std::function<void(bool showLeftHandle)> closePane; // splitter down; with the flag also the left pane's hide handle
    std::function<void()> openPane;                    // SwitchAttachPane(1)
    std::function<void(const QString&)> showCount;     // status-bar panel 7
};

// The attachment pane below the record view: the list lvAttachment of the
// shown record's attachments with the vertical tool bar tbrAttachment at its
// right edge and the popup menu mnuLvAttachment. Files are added with the
// open-file dialog or by dropping them on the list; while a new record is
// being written ("ADDNEW") they are only listed, and the record save stores
// them with StorePendingAttachments once the record has its key.
class AttachmentPane : public QWidget {
    Q_OBJECT
public:
    explicit AttachmentPane(QWidget* parent = nullptr);

    // Lists the attachments of the record with that key, writes the count
    // into panel 7 and opens or closes the pane (unless the user keeps it open).
    void Fill_AttachmentList(const QString& recordKey);
    // Empties the list; pending files go with it.
    void Clear();

    // The pane's commands.
    void AddAttachments();
    void AddFilesToAttachmentList(const QStringList& paths);
    void DeleteSelectedAttachments();
    void ExportAttachments();
    void OpenCurrentAttachment();
    // The record page's "添加附件...": the pane closes first, then the add.
    void AddAttachmentsFromPage();
    // The pane's close button (with the left pane's hide handle) and its popup item.
    void ClosePane(bool showLeftHandle);
    // Stores every pending file of the list for the record with that key.
    // Files stored before a failure become stored items; the failed one and
    // those after it stay pending. False with the reason on a failure.
    bool StoreNewAttachments(const QString& recordKey, QString* error = nullptr);
    // For the save of a new record: stores what was listed while it was new,
    // then lists the record's attachments.
    bool StorePendingAttachments(const QString& recordKey, QString* error = nullptr);

    // Items as the list shows them, top to bottom.
    QList<AttachmentItem> items() const;
    int pendingCount() const;
    // The name of the picture an item shows ("Default", "IcoEXE", "IcoTXT", ...).
    static QString iconKeyOf(const QTreeWidgetItem* item);

    AttachmentPaneHost host;
    // The dialogs, replaceable for tests: files to add (empty: cancelled),
    // the export folder ("" cancelled), and the desktop's open.
    std::function<QStringList()> chooseFiles;
    std::function<QString()> chooseExportFolder;
    std::function<void(const QString& path)> openPath;

    QTreeWidget* lvAttachment = nullptr;
    QToolBar* tbrAttachment = nullptr;
    QMenu* mnuLvAttachment = nullptr;
    QAction* mnuLvAttachment_Add = nullptr;
    QAction* mnuLvAttachment_Delete = nullptr;
    QAction* mnuLvAttachment_Export = nullptr;
    QAction* mnuLvAttachment_Close = nullptr;
    AttachmentIcons imgList;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addItem(const AttachmentItem& item, const QString& path);
    AttachmentItem itemOf(const QTreeWidgetItem* item) const;
    void setItem(QTreeWidgetItem* widgetItem, const AttachmentItem& item);
    void storeForCurrentRecord(const QString& failureText);
    void sortIfAsked();

    int m_sortColumn = -1;
    bool m_storeStopped = false; // the last store was stopped by the user
};

} // namespace vnk
