/*
 * Builds the Chinese texts that tell the user about the sign-in browser, the cookie file and the
 * account check. The text functions keep no state, so they may be called in any order. Some
 * results are pieces for others: a phrase from expectedDigit fits into atByte, and that sentence
 * can serve as the reason in badFormat. Callers supply hosts, names and reasons, which go in as
 * they come, neither shortened nor escaped.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Texts of the sign-in, the cookie file and the account check.
namespace LoginMessages {

// The account check's box.
inline QString checkBoxTitle()
{
    return QStringLiteral("账号状态");
}
inline QString checkBoxIcon()
{
    // A relative path is looked up from the process's working directory, not the program's folder;
    // QIcon reports no error when the file is not there.
    return QStringLiteral("./resouses/2.svg");
}
inline QString yes()
{
    return QStringLiteral("确定");
}
inline QString no()
{
    return QStringLiteral("取消");
}
inline QString expired()
{
    return QStringLiteral("账号已失效，请重新登陆 ！");
}
inline QString signedIn()
{
    return QStringLiteral("正常登陆状态!");
}
inline QString unchecked(const QString &reason)
{
    // The reason ends the sentence after the colon, so a clause such as noPage(404) gives, "HTTP
    // 状态 404，没有返回页面", fits there.
    return QStringLiteral("无法检测账号状态：%1").arg(reason);
}
inline QString noPage(long status)
{
    return QStringLiteral("HTTP 状态 %1，没有返回页面").arg(status);
}

// A page's JavaScript dialog, answered without a box; host and text as shown.
inline QString pageAlert(const QString &host, const QString &text)
{
    // One arg call with both strings fills the markers in a single pass, so a "%2" inside the host
    // or the page's text stays as it is.
    return QStringLiteral("网页 %1 提示：%2").arg(host, text);
}
inline QString pageConfirm(const QString &host, const QString &text)
{
    // Says that the dialog was accepted, so it must agree with the true that
    // StorePage::javaScriptConfirm returns.
    return QStringLiteral("网页 %1 请求确认：%2（已自动确定）").arg(host, text);
}
inline QString pagePrompt(const QString &host, const QString &text)
{
    return QStringLiteral("网页 %1 请求输入：%2（已自动取消）").arg(host, text);
}
inline QString pageLeft(const QString &host)
{
    return QStringLiteral("网页 %1 询问是否离开，已离开").arg(host);
}

// Cookie capture and cookie.txt; name is the file's name.
inline QString cookieNotUtf8(const QString &cookieName)
{
    return QStringLiteral("Cookie %1 不是有效的 UTF-8 文本，已忽略").arg(cookieName);
}
inline QString cookiesKept()
{
    // The file name is written out here and has to follow CookieFile::fileName() if that changes.
    return QStringLiteral("尚未获得任何 cookie，未覆盖已有的 cookie.txt");
}
inline QString cannotWrite(const QString &name, const QString &reason)
{
    return QStringLiteral("无法写入 %1：%2").arg(name, reason);
}
inline QString badFormat(const QString &name, const QString &reason)
{
    return QStringLiteral("%1 格式有误：%2").arg(name, reason);
}
// names: each as written in the file.
inline QString cookiesLeftOut(const QStringList &names)
{
    return QStringLiteral("以下 Cookie 含有不能放进请求头的字符，未发送：%1")
        .arg(names.join(QStringLiteral("、")));
}

// Why cookie.txt's content was refused; byte counts from 1.
inline QString extraContent(int byte)
{
    return QStringLiteral("第 %1 个字节起有多余的内容").arg(byte);
}
inline QString endedEarly(int byte)
{
    return QStringLiteral("内容在第 %1 个字节处意外结束").arg(byte);
}
inline QString atByte(int byte, const QString &what)
{
    // The number goes in first, since digits bring no new marker; the phrase goes in last and is
    // not scanned again. atByte(5, expectedDigit()) gives "第 5 个字节处应为数字".
    return QStringLiteral("第 %1 个字节处%2").arg(byte).arg(what);
}
inline QString expectedChar(char c)
{
    return QStringLiteral("应为“%1”").arg(QLatin1Char(c));
}
inline QString expectedValue()
{
    return QStringLiteral("应为字符串、数字、true、false 或 null");
}
inline QString expectedDigit()
{
    return QStringLiteral("应为数字");
}
inline QString expectedHexDigit()
{
    return QStringLiteral("应为十六进制数字");
}
inline QString expectedString()
{
    return QStringLiteral("应为带引号的字符串");
}
inline QString recordLacks(int record, const QString &member)
{
    return QStringLiteral("第 %1 条记录缺少 %2").arg(record).arg(member);
}
inline QString recordNotString(int record, const QString &member)
{
    return QStringLiteral("第 %1 条记录的 %2 不是字符串").arg(record).arg(member);
}
inline QString escapeBeyondUnicode(int byte)
{
    return QStringLiteral("第 %1 个字节处的转义超出 Unicode 范围").arg(byte);
}
inline QString escapesFormPair(int byte)
{
    // An escape for D83D followed by one for DE00 is such a case: together they would read as the
    // single character U+1F600.
    return QStringLiteral("第 %1 个字节处的转义与前一个转义拼成了代理对").arg(byte);
}
inline QString unknownEscape(int byte)
{
    return QStringLiteral("第 %1 个字节处有未知的转义").arg(byte);
}

// The embedded browser's own menu, which the web engine names in English
// (translation context "RenderViewContextMenuQt") and Debian ships no Chinese
// for: each English text with ours.
struct EngineText
{
    const char *english;
    QString chinese;
};
inline QVector<EngineText> engineMenuTexts()
{
    // The English must match the engine's source text to the letter, capitals included, because Qt
    // looks a translation up by its context and exact source text. The list is built anew on each
    // call.
    return {
        {"Back", QStringLiteral("返回")},
        {"Forward", QStringLiteral("前进")},
        {"Reload", QStringLiteral("重新加载")},
        {"Cut", QStringLiteral("剪切")},
        {"Copy", QStringLiteral("复制")},
        {"Paste", QStringLiteral("粘贴")},
        {"Undo", QStringLiteral("撤消")},
        {"Redo", QStringLiteral("重做")},
        {"Select all", QStringLiteral("全选")},
        {"Paste and match style", QStringLiteral("粘贴并匹配样式")},
        {"Open link in new window", QStringLiteral("在新窗口中打开链接")},
        {"Open link in new tab", QStringLiteral("在新标签页中打开链接")},
        {"Copy link address", QStringLiteral("复制链接地址")},
        {"Save link", QStringLiteral("保存链接")},
        {"Copy image", QStringLiteral("复制图片")},
        {"Copy image address", QStringLiteral("复制图片地址")},
        {"Save image", QStringLiteral("保存图片")},
        {"Copy media address", QStringLiteral("复制媒体地址")},
        {"Show controls", QStringLiteral("显示控件")},
        {"Loop", QStringLiteral("循环播放")},
        {"Save media", QStringLiteral("保存媒体")},
        {"Inspect", QStringLiteral("检查")},
        {"Exit full screen", QStringLiteral("退出全屏")},
        {"Save page", QStringLiteral("保存网页")},
        {"View page source", QStringLiteral("查看网页源代码")},
    };
}

} // namespace LoginMessages
