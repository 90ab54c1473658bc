#pragma once

#include "base/result.h"
#include "catalogue/categorylist.h"

#include <QByteArray>
#include <QVector>

#include <vector>

// The rows of one fetch's category answers, joined in answer order. The fetch
// worker adds each answer as it arrives.
class FetchedRows
{
public:
    // Reads one answer (CategoryList::readAnswer) and keeps its rows. Gives, for
    // the log, how many of its kept products were skipped, or why it gave none.
    Expected<int, CategoryList::ReadFailure> add(const QByteArray &body, const QByteArray &charset);

    // Whether an answer held a readable product list.
    bool anyRead() const { return m_anyRead; }

    // All kept rows in one block, in answer order; the rows are moved out.
    ProductRows takeRows();

private:
    std::vector<ProductRows> m_answers;
    int m_count = 0;
    bool m_anyRead = false;
};
