#pragma once

#include <QString>
#include <QStringList>

// Texts of the application shell.
namespace Messages {

inline QString windowTitle()
{
    return QStringLiteral("Varnick Beta 1.2");
}
inline QString appIcon()
{
    return QStringLiteral("./resouses/app.svg");
}
inline QString workerBusy()
{
    return QStringLiteral("当前任务尚未完成，请稍后再试！");
}
// The program's name on its desktop notices, and their one action.
inline QString desktopAppName()
{
    return QStringLiteral("Varnick");
}
inline QString showWindow()
{
    return QStringLiteral("显示窗口");
}
inline QString alreadyRunning()
{
    return QStringLiteral("Varnick 已在运行，请使用已打开的窗口。");
}

// A start that cannot go on: on stderr and in a message box. The folder is
// the one the program keeps its files in.
inline QString startFailed(const QString &reason)
{
    return QStringLiteral("Varnick 无法启动：%1").arg(reason);
}
inline QString homeUnset()
{
    return QStringLiteral("HOME（用户的主文件夹）未设置或不是绝对路径。");
}
inline QString pathNotUtf8(const QString &path)
{
    return QStringLiteral("路径 %1 不是有效的 UTF-8，程序无法使用这个文件夹。").arg(path);
}
inline QString parentNotFolder(const QString &folder, const QString &parent)
{
    return QStringLiteral("无法创建文件夹 %1：%2 不是文件夹。").arg(folder, parent);
}
inline QString parentNotWritable(const QString &folder, const QString &parent)
{
    return QStringLiteral("无法创建文件夹 %1：没有写入 %2 的权限。").arg(folder, parent);
}
inline QString folderNotMade(const QString &folder)
{
    return QStringLiteral("无法创建文件夹 %1。").arg(folder);
}
inline QString notFolder(const QString &folder)
{
    return QStringLiteral("%1 不是文件夹，也不是指向文件夹的链接。").arg(folder);
}
inline QString parentShared(const QString &folder, const QString &parent)
{
    return QStringLiteral("无法使用文件夹 %1：其他用户可以改动 %2 中的内容。").arg(folder, parent);
}
inline QString pathTooLong(const QString &path)
{
    return QStringLiteral("路径 %1 过长，系统无法使用。").arg(path);
}
inline QString folderOfOtherUser(const QString &folder)
{
    return QStringLiteral("文件夹 %1 属于其他用户。").arg(folder);
}
inline QString folderNotWritable(const QString &folder)
{
    return QStringLiteral("无法写入文件夹 %1。").arg(folder);
}
inline QString lockFailed(const QString &folder, const QString &reason)
{
    return QStringLiteral("无法锁定文件夹 %1（%2）。").arg(folder, reason);
}
// As root the web engine cannot sandbox its pages.
inline QString rootWithSandbox()
{
    return QStringLiteral("以 root 身份运行时，网页引擎无法启用它的沙盒。"
                          "请以普通用户身份运行；或者设置环境变量 "
                          "QTWEBENGINE_DISABLE_SANDBOX=1 关闭沙盒后再启动。");
}
// In the log pane, once at start: the program runs, its saves fail.
inline QString nothingSaved(const QString &folder, const QString &reason)
{
    return QStringLiteral("文件夹 %1 不可写入（%2），设置和 cookie 都不会保存。")
        .arg(folder, reason);
}

// What screen readers call the controls without a caption of their own; the
// captions stay as the form sets them.
inline QString includeBoxName()
{
    return QStringLiteral("仅获取的关键词");
}
inline QString excludeBoxName()
{
    return QStringLiteral("不包含的关键词");
}
inline QString keywordBoxDescription()
{
    return QStringLiteral("每行一个关键词，也可用逗号分隔");
}
inline QString productListName()
{
    return QStringLiteral("商品列表");
}
inline QString previewName()
{
    return QStringLiteral("商品预览图");
}
inline QString logName()
{
    return QStringLiteral("日志");
}
inline QString browserName()
{
    return QStringLiteral("内置浏览器");
}
// The tool bar's button for the buttons it has no room for.
inline QString moreToolsName()
{
    return QStringLiteral("更多工具");
}

// The help windows.
inline QString instructionsTitle()
{
    return QStringLiteral("使用说明");
}
inline QString instructionsIcon()
{
    return QStringLiteral("./resouses/0.svg");
}
inline QString instructions()
{
    return QStringList{
        QStringLiteral("使用说明书"),
        QString(),
        QString(),
        QStringLiteral("1、使用需要登录账号，登陆后点击保存cookie(不能直接使用cookies进行登录)，"
                       "cookie主要用于清理已经申请过的商品信息。。"),
        QString(),
        QStringLiteral("2、软件对网络有要求，如果网络卡会出现各种各样的bug，比如某些申请无法进行，"
                       "有时会提示重复申请。"),
        QString(),
        QStringLiteral("3、苏宁试用每天最多申请50个商品，单总数较少，基本每天申请的话，"
                       "到后面每日的数量不会超过50个。"),
        QString(),
        QStringLiteral("4、config.ini配置文件可以先备份一下，以免出现意外，请不要自己手动修改它，"
                       "出错的话程序可能就打不开了。"),
        QString(),
        QStringLiteral("5、有时候登陆失效了不一定能检测出来，出错的话重新登陆一下就好了。"),
    }
        .join(QLatin1Char('\n'));
}
inline QString aboutTitle()
{
    return QStringLiteral("关于软件");
}
inline QString aboutIcon()
{
    return QStringLiteral("./resouses/1.svg");
}
inline QString aboutName()
{
    return QStringLiteral("Varnick");
}
inline QString aboutDetails()
{
    return QStringLiteral("版本：Beta 1.2\n界面：QT 5\n时间：2019.12.01");
}

// store.ini; path is the file as named.
inline QString storeFileUnused(const QString &path, const QString &reason)
{
    return QStringLiteral("%1 未被采用（%2），已使用默认商城地址").arg(path, reason);
}
inline QString storeFileBadHost(const QString &path, const QString &key)
{
    return QStringLiteral("%1 中的 %2 不是有效的主机名或端口，已使用默认商城地址").arg(path, key);
}
inline QString storeFileUnknownKey(const QString &path, const QString &section, const QString &key)
{
    return QStringLiteral("%1 中 [%2] 的 %3 不是已知的设置，已忽略").arg(path, section, key);
}
inline QString caFileHasNoCertificate(const QString &name)
{
    return QStringLiteral("%1 中没有可用的 PEM 证书").arg(name);
}
inline QString caFileUnused(const QString &path, const QString &reason)
{
    return QStringLiteral("%1 中的 ca_file 无法使用（%2），只使用系统的根证书").arg(path, reason);
}

} // namespace Messages
