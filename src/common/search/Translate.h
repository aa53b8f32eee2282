#pragma once
#include <QString>

namespace vnk {

// Turns a search expression into a condition on one text field of tblMain,
// in the Jet LIKE dialect ("*" any run of characters). Words are separated by
// blanks; AND/&/和/与, OR/|/或, NOT/!/非/！ and the parentheses (（ )） are
// operators when they stand alone; neighbouring terms get an implicit "and".
// A text without any blank is searched for as a whole. Quotes are doubled.
// Pure: no database, no settings, no side effects. The result begins with a
// blank and, when not empty, ends with one.
QString translate(const QString& sourceStr, const QString& fieldStr);

// The condition together with the verdict of a structure check, for callers
// that put it into a query. The check refuses what the database would refuse
// (an empty expression, unbalanced parentheses, an operator without its
// terms, a term right after ")", NOT between two terms) and, above all, a ")"
// that would close the caller's own parenthesis and widen the query.
struct SearchCondition {
    QString text;   // what translate gives
    QString error;  // a message for the user; empty when the condition may run
    bool ok() const { return error.isEmpty(); }
};
SearchCondition translateChecked(const QString& sourceStr, const QString& fieldStr);

} // namespace vnk
