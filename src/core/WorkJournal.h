#pragma once
// Notes a job leaves in the work area while it changes files outside its own
// work folder. A killed job leaves its note behind, and the next start
// finishes or undoes what it describes before the work area is emptied:
// a half-written file or a publication's staging folder beside a target is
// removed; files staged for a
// project's attachment folder go in when the rows that name them were
// committed, and go away when they were not.
#include <QString>
#include <QStringList>

#include <functional>

#include <memory>

namespace vnk {

class WorkJournal {
public:
    // `partial`: a file the job writes and renames into place at its end.
    // Its name must hold the ".vnkpart-" mark; a start removes it and any
    // file whose name begins with its name and a point (a writer's own
    // temporary beside it).
    static std::unique_ptr<WorkJournal> forPartialFile(const QString& partial);

    // Files staged in `staged`, a folder inside `into` whose name begins with
    // ".import-", that belong in `into` once the database `database` holds
    // more categories of code `code` than `rowsBefore`: the commit that adds
    // that category names them.
    static std::unique_ptr<WorkJournal> forStagedFiles(const QString& database, const QString& code, qint64 rowsBefore,
                                                       const QString& staged, const QString& into);

    // `folder`: a publication's hidden staging folder beside a target the
    // user chose (see StagingLeftovers). A start removes it, when it is still
    // a real folder of such a name.
    static std::unique_ptr<WorkJournal> forStagingFolder(const QString& folder);

    // A batch import of the files of `folder` into the category `code` of
    // `database`, which held `recordsBefore` records then: a start that
    // finds the note tells the user what the cut import kept, once.
    static std::unique_ptr<WorkJournal> forBatchImport(const QString& database, const QString& code,
                                                       qint64 recordsBefore, const QString& folder);

    // The editor's unsaved typing, kept in the page `page` as the program
    // was ended (see KeepUnsavedEdit): the next start says where, once.
    static std::unique_ptr<WorkJournal> forKeptEdit(const QString& page, const QString& title);

    ~WorkJournal(); // the job ended: the note goes
    // The note outlives this object: the next start acts on it.
    void keep() { m_path.clear(); }
    WorkJournal(const WorkJournal&) = delete;
    WorkJournal& operator=(const WorkJournal&) = delete;

    // The note could not be written: the job must not begin.
    bool isValid() const { return !m_path.isEmpty(); }
    QString errorString() const { return m_error; }

private:
    WorkJournal() = default;
    bool write(const QByteArray& text);
    QString m_path;
    QString m_error;
};

// Moves the files of `staged` into `into`, each replacing a file of its name,
// and removes `staged` once it is empty. The names of the files that did not
// move come back. With `replacedTo`, a folder on the same file system, each
// file replaced goes there first (and comes back when the new one cannot
// take its place), so that its removal can wait: see RemoveLater. `moved`
// hears of each file as it is done with.
QStringList MoveStagedFiles(const QString& staged, const QString& into, const QString& replacedTo = {},
                            const std::function<void()>& moved = {});
// Tests stop a move there: once a file replaced is set aside, before the new
// one takes its place (a crash test kills the process at that moment).
void setMoveStagedHook(std::function<void(const QString& name)> hook);
// Tests hold the start's settling there, once `done` staged files are settled.
void setSettleStepHook(std::function<void(int done)> hook);

// What the notes in the work area describe is finished or undone, and the
// notes are removed; a note whose database cannot be read now stays for the
// next start, with its files. Staged files are acted on only in the
// attachment folder of a project of the data folder, beside that project's
// own database, with no link on the way; a note that names anything else is
// removed and what it names left alone. Called by SettleWorkLeftovers.
// With `later`, a publication's staging folder is not removed now: it and
// then its note's folder are added there, for a removal beside the window.
// What the user is to be told (a cut batch import) is added to `told`;
// `progress` hears of the staged files settled (moved in or removed), as
// each is done with, of all the notes' files.
void SettleWorkJournals(QStringList* later = nullptr, QStringList* told = nullptr,
                        const std::function<void(int done, int total)>& progress = {});

// What a batch import cut short kept, in words: `folder`, the records of
// the category `code` of `database` beyond `recordsBefore`. Empty when the
// database cannot be read.
QString CutImportText(const QString& database, const QString& code, qint64 recordsBefore, const QString& folder);

} // namespace vnk
