#pragma once

#include <QCoreApplication>
#include <QWidget>

namespace NativeView {

// A window of its own for a web view inside a form: the view composites through
// OpenGL, and a native child keeps that to its own surface instead of making the
// whole top-level window compose through OpenGL (a window-sized buffer).
// Neither its ancestors nor their siblings need windows of their own: Qt would
// otherwise make one for every widget beside them.
inline void giveOwnWindow(QWidget *view)
{
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    view->setAttribute(Qt::WA_DontCreateNativeAncestors);
    view->setAttribute(Qt::WA_NativeWindow);
}

} // namespace NativeView
