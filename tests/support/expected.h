#pragma once

#include "base/result.h"

#include <QString>
#include <QtTest>

// Why a call failed, or nothing when it gave its value: for QVERIFY2's message,
// which is worked out whatever the call gave.
template <typename T> QString reasonOf(const Expected<T> &result)
{
    return result ? QString() : result.reason();
}

// Fails the test, naming the reason, unless expression gives its value.
#define VERIFY_OK(expression)                                                                      \
    do {                                                                                           \
        const auto verified_ = (expression);                                                       \
        QVERIFY2(verified_.ok(), qPrintable(reasonOf(verified_)));                                 \
    } while (false)
