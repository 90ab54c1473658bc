#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

// A broken property is a crash for libFuzzer: it saves the input that led here.
#define FUZZ_CHECK(condition, what)                                                                \
    do {                                                                                           \
        if (!(condition))                                                                          \
            FuzzCheck::fail(#condition, what, __FILE__, __LINE__);                                 \
    } while (false)

namespace FuzzCheck {

[[noreturn]] inline void fail(const char *condition, const QString &what, const char *file,
                              int line)
{
    std::fprintf(stderr, "%s:%d: property broken: %s\n%s\n", file, line, condition,
                 what.toUtf8().constData());
    std::abort();
}

// Bytes as a percent-encoded line, readable whatever they hold.
inline QString shown(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toPercentEncoding(" {}[]'\":,"));
}

inline QString shown(const QString &text)
{
    return shown(text.toUtf8());
}

} // namespace FuzzCheck
