#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The preview's picture, decoded by the picture helper in a process of its own
// while the window waits for it a fixed time at most.
namespace PicturePreview {

// The longest the window waits for the helper, its start included.
constexpr int waitMs = 450;

struct Shown
{
    QImage image; // null: the preview goes blank
    QString log;  // the one line for the log pane; empty: nothing to say
};

// The helper beside the program.
QString helperPath();

// The picture in bytes at shownSize, as helper decodes it. Bytes that begin as
// none of the picture formats are not handed to the helper at all.
Shown decode(const QString &helper, const QByteArray &bytes, QSize shownSize);

} // namespace PicturePreview
