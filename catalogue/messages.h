#pragma once

#include <QString>

// Texts of the catalogue: fetching, reading the lists, filtering, the table
// and the picture preview. n counts the fetched categories from 1.
namespace CatalogueMessages {

inline QString fetching(int n)
{
    return QStringLiteral("正在获取第 %1 类商品信息...").arg(n);
}
inline QString clearing()
{
    return QStringLiteral("正在清理已申请过的商品信息...");
}
inline QString requestFailed(int n, const QString &reason)
{
    return QStringLiteral("第 %1 类商品信息获取失败：%2").arg(n).arg(reason);
}
inline QString noProductList(int n)
{
    return QStringLiteral("第 %1 类商品信息中没有商品列表").arg(n);
}
inline QString unreadableList(int n, const QString &reason)
{
    return QStringLiteral("第 %1 类商品列表无法读取：%2").arg(n).arg(reason);
}
inline QString skipped(int n, int count)
{
    return QStringLiteral("第 %1 类中有 %2 个商品信息不完整，已跳过").arg(n).arg(count);
}
inline QString allFailed()
{
    return QStringLiteral("所有分类均获取失败，商品列表保持不变");
}

// Starting a fetch and filtering what it delivers.
inline QString chooseCategoryTitle()
{
    return QStringLiteral("选择分类");
}
inline QString chooseCategory()
{
    return QStringLiteral("请至少选择一项商品分类！");
}
inline QString keeping()
{
    return QStringLiteral("正在保留设定想要的商品信息...");
}
inline QString dropping()
{
    return QStringLiteral("正在清除不想要的商品信息...");
}
inline QString sorted()
{
    return QStringLiteral("\n排序完毕！\n");
}
// The title of the desktop notice of a long fetch that ended out of sight; its
// text is the fetch's last log line.
inline QString fetchEndedTitle()
{
    return QStringLiteral("获取列表结束！");
}

// The row menu.
inline QString applyThis()
{
    return QStringLiteral("申请此项");
}
inline QString viewInBrowser()
{
    return QStringLiteral("在网页中查看");
}
inline QString removeRow()
{
    return QStringLiteral("删除此信息");
}

// The picture preview.
inline QString pictureFailed(const QString &reason)
{
    return QStringLiteral("商品图片下载失败：%1").arg(reason);
}
inline QString pictureTooLarge(int width, int height)
{
    return QStringLiteral("商品图片过大（%1×%2 像素），不予显示").arg(width).arg(height);
}
// The picture helper decodes in a process of its own; waitMs is how long the
// window waits for it.
inline QString pictureStopped(int waitMs)
{
    return QStringLiteral("商品图片解码超过 %1 秒，已停止，不予显示")
        .arg(QString::number(waitMs / 1000.0));
}
inline QString pictureHelperFailed()
{
    return QStringLiteral("商品图片解码失败（解码程序异常结束），不予显示");
}
inline QString pictureHelperMissing(const QString &path, const QString &reason)
{
    return QStringLiteral("无法启动图片解码程序 %1（%2），不予显示").arg(path, reason);
}
// A format the program accepts but for which no reader is installed (WebP
// comes with the package qt5-image-formats-plugins).
inline QString pictureFormatUnreadable(const QString &format)
{
    return QStringLiteral("商品图片为 %1 格式，本机缺少该格式的解码插件，无法显示")
        .arg(format.toUpper());
}

// Why a product list cannot be read; characters count from 1.
inline QString topIsObject()
{
    return QStringLiteral("顶层是对象，不是数组");
}
inline QString topNotArray()
{
    return QStringLiteral("顶层不是数组");
}
inline QString nestedTooDeep(int levels)
{
    return QStringLiteral("嵌套超过 %1 层").arg(levels);
}
inline QString elementNotObject(int element)
{
    return QStringLiteral("数组的第 %1 个元素不是对象").arg(element);
}
inline QString jsonError(qint64 character, const QString &what)
{
    return QStringLiteral("JSON 格式错误（第 %1 个字符）：%2").arg(character).arg(what);
}
inline QString jsonEmpty()
{
    return QStringLiteral("内容为空");
}
inline QString jsonAfterArray()
{
    return QStringLiteral("数组后还有内容");
}
inline QString jsonBadValue()
{
    return QStringLiteral("无效的值");
}
inline QString jsonNoMemberName()
{
    return QStringLiteral("缺少成员名");
}
inline QString jsonNoColon()
{
    return QStringLiteral("成员名后缺少冒号");
}
inline QString jsonNoCommaOrBrace()
{
    return QStringLiteral("成员后缺少逗号或 }");
}
inline QString jsonNoCommaOrBracket()
{
    return QStringLiteral("元素后缺少逗号或 ]");
}
inline QString jsonBadUnicodeEscape()
{
    return QStringLiteral("\\u 后不是四位十六进制数");
}
inline QString jsonBadSurrogateEscape()
{
    return QStringLiteral("无效的代理对转义");
}
inline QString jsonBadEscape()
{
    return QStringLiteral("无效的转义");
}
inline QString jsonNoClosingQuote()
{
    return QStringLiteral("字符串缺少结尾的引号");
}
inline QString jsonBadEncoding()
{
    return QStringLiteral("编码无效");
}
inline QString jsonNumberTooBig()
{
    return QStringLiteral("数字过大");
}
inline QString jsonNoFraction()
{
    return QStringLiteral("小数点后缺少数字");
}
inline QString jsonNoExponent()
{
    return QStringLiteral("指数缺少数字");
}
inline QString jsonSyntax()
{
    return QStringLiteral("语法错误");
}

} // namespace CatalogueMessages
