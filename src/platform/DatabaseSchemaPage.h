#pragma once
#include <QString>
#include <QStringList>

namespace vnk {

// What became of a database whose first page (its schema, rewritten at every
// commit) cannot be read.
struct SchemaPageRebuild {
    QStringList found;    // tables whose pages were found, in the model's order
    QStringList notFound; // tables of the model no page could be given to
    QString why;          // why no copy was made; "" when it was
};

// Writes `copy`: the bytes of `damaged` with its first page made anew from
// the schema of `model` (the program's empty template), each table pointed
// at the b-tree its rows stand in. A table's tree is a table page no other
// page names as its child; the model's own root page is taken when the tree
// there has the table's columns, else the one such tree that has them. A
// table no tree can be given to is left out of the copy's schema. The pages
// of the file are read, never changed; a copy it cannot make is removed.
SchemaPageRebuild RebuildSchemaPage(const QString& damaged, const QString& model, const QString& copy);

} // namespace vnk
