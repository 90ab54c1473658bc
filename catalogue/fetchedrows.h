#pragma once

#include "catalogue/productreader.h"

#include <QByteArray>
#include <QVector>

#include <vector>

// The rows of one fetch's category answers, joined in answer order. The fetch
// worker adds each answer as it arrives; rowsFromBodies runs the same steps
// over bodies at hand.
class FetchedRows
{
public:
    // Reads one answer (CategoryList::readAnswer) and keeps its rows. Gives what
    // the read found, without the rows, for the log.
    ProductReader::Products add(const QByteArray &body, const QByteArray &charset);

    // Whether an answer held a readable product list.
    bool anyRead() const { return m_anyRead; }

    // All kept rows in one block, in answer order; the rows are moved out.
    ProductRows takeRows();

    // Each body read as an answer without a declared charset (UTF-8); a body
    // without a readable list adds no rows.
    static ProductRows rowsFromBodies(const QVector<QByteArray> &bodies);

private:
    std::vector<ProductRows> m_answers;
    int m_count = 0;
    bool m_anyRead = false;
};
