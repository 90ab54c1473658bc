#pragma once

#include "catalogue/productrow.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// The data path of one fetch: from the category answers to the sorted working list.
namespace DataPath {

// The keyword filters and the sort button as the form holds them.
struct Choices
{
    bool include = false;
    QString includeText;
    bool exclude = false;
    QString excludeText;
    int sortId = -1;
};

// Each body read as an answer without a declared charset (UTF-8); the kept rows
// of all bodies in body order. A body without a readable list adds no rows.
ProductRows rowsFromBodies(const QVector<QByteArray> &bodies);

// The include filter, then the exclude filter, then the price sort. Hand the
// delivered list over (std::move) when it is not needed afterwards: it is then
// filtered and sorted without copying its rows.
ProductRows workingList(ProductRows delivered, const Choices &choices);

} // namespace DataPath
