#pragma once

#include <QMetaType>
#include <QString>
#include <QVector>

// The input of one application.
struct ApplyTarget
{
    QString product_id;    // the id's display text, as the table holds it
    QString product_title; // the product name
};

using ApplyTargets = QVector<ApplyTarget>;

Q_DECLARE_METATYPE(ApplyTarget)
