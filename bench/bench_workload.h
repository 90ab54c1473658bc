#pragma once

#include "base/result.h"
#include "catalogue/productrow.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// What the data-path benchmarks and their baselines run on: the store's answers
// and the fetch as the program runs it.
namespace Workload {

// Four category answers (codes 3, 1, 2 and 4) of productsPerAnswer products
// each, the same bytes for the same count. VARNICK_BENCH_BODIES may name a
// folder with real answers saved as files 3, 1, 2 and 4; those come in one size
// only, so any other count gives no bodies but a reason.
Expected<QVector<QByteArray>> answers(int productsPerAnswer);

// Writes the generated answers of productsPerAnswer products as files 3, 1, 2, 4.
Expected<void> writeAnswers(const QString &folder, int productsPerAnswer);

// The form's keyword boxes and sort button; a null text stands for an unticked box.
struct Form
{
    QString include;
    QString exclude;
    int sortId = -1;
};

// Include keywords that keep about a sixth of the rows, one exclude keyword.
Form filtered(int sortId);
// No keywords: every row is sorted.
Form sortAll(int sortId);

// One fetch from the answers to the working list, as the worker and the window
// run it one after the other.
ProductRows fetch(const QVector<QByteArray> &bodies, const Form &form);

} // namespace Workload
