/*
 * Supplies the benchmarks with store answers and runs them through the program's own reading,
 * filtering and sorting code. Answers are either generated from a fixed random seed or read from a
 * folder named by an environment variable; both come out in the order of Categories::codeList. A
 * Form carries the keyword and sort choices, and fetch turns bodies plus a Form into the working
 * list. Generated bodies stay in a cache keyed by product count, so making them costs time on the
 * first request only.
 */
#include "bench/bench_workload.h"

#include "app/categories.h"
#include "catalogue/fetchedrows.h"
#include "catalogue/productlist.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringList>

namespace {

const char *const brands[] = {"美的",   "海尔", "小米",   "苏泊尔", "九阳", "飞利浦",
                              "帮宝适", "花王", "欧莱雅", "兰蔻",   "维达", "蓝月亮"};
const char *const items[] = {"电饭煲",   "空气炸锅", "吹风机",   "纸尿裤",     "保湿面霜",
                             "洗衣液",   "蓝牙耳机", "电热水壶", "破壁料理机", "扫地机器人",
                             "婴儿湿巾", "精华液",   "抽纸",     "洗发水"};
const char *const features[] = {"家用", "智能", "大容量", "便携", "多功能", "官方正品",
                                "4L",   "超薄", "无线",   "温和", "加厚",   "套装"};
const char *const sellPoints[] = {"智能预约，精准控温", "一键操作，轻松上手", "温和配方，宝宝适用",
                                  "大吸力，长续航", "官方直供，品质保障"};

// N is deduced from the array, so a pool can grow or shrink without a change here; the index runs
// from 0 to N - 1.
template <size_t N> QString pick(QRandomGenerator &random, const char *const (&pool)[N])
{
    return QString::fromUtf8(pool[random.bounded(static_cast<int>(N))]);
}

// Mixes three spellings of a price so that the reader and the sort meet each: for 1234 yuan
// "1234", "1234.00" or, say, "1234.57". Drawing the cents from 10 to 99 keeps them at two digits.
QString price(QRandomGenerator &random)
{
    const int yuan = random.bounded(9, 3000);
    switch (random.bounded(3)) {
    case 0:
        return QString::number(yuan);
    case 1:
        return QStringLiteral("%1.00").arg(yuan);
    default:
        return QStringLiteral("%1.%2").arg(yuan).arg(random.bounded(10, 100));
    }
}

QString productObject(QRandomGenerator &random, qint64 serial)
{
    // About one product in six has been applied for already.
    const QString applyId = random.bounded(6) == 0
                                ? QString::number(random.bounded(100000, 99999999))
                                : QStringLiteral("0");
    const QString name = pick(random, brands) + pick(random, items) + pick(random, features) +
                         pick(random, features);
    // About one id in four is a quoted string padded with zeros, the others are bare numbers.
    // Serial 3000 gives "000000010600003000" or 10600003000, which is too large for 32 bits.
    const QString productId = random.bounded(4) == 0
                                  ? QStringLiteral("\"0000000%1\"").arg(10600000000LL + serial)
                                  : QString::number(10600000000LL + serial);
    return QStringLiteral("{\"applyId\":%1,\"productId\":%2,\"productName\":\"%3\","
                          "\"refPrice\":\"%4\",\"totalCopyNumSum\":%5,\"sellPoint\":\"%6\","
                          "\"productImg400\":\"//imgservice.suning.cn/uimg1/b2c/image/"
                          "%7.jpg\"}")
        .arg(applyId, productId, name, price(random), QString::number(random.bounded(1, 50)),
             pick(random, sellPoints), QString::number(random.bounded(0x10000000, 0x7fffffff), 16));
}

// A JSONP answer with the whole list on one line, ending in "}}".
QByteArray storeAnswer(int code, int count, QRandomGenerator &random)
{
    QStringList products;
    // Serials start at code * count, so categories with different codes never share a product id:
    // with 1000 products, code 3 covers 3000 to 3999 and code 1 covers 1000 to 1999.
    for (int i = 0; i < count; ++i)
        products.append(productObject(random, qint64{code} * count + i));
    // The count is filled in before the products: each arg call replaces the lowest place marker
    // left, and product text put in first would be searched for markers too.
    return QStringLiteral(
               "getFreeTabData(\n{\"code\":\"1\",\"msg\":\"success\",\"data\":{\"pageNo\":1,"
               "\"totalCount\":%1,\"productBriefInfoDTOList\":[%2]}})")
        .arg(count)
        .arg(products.join(QLatin1Char(',')))
        .toUtf8();
}

// Kept once made: every repetition of every benchmark asks again.
QVector<QByteArray> generated(int productsPerAnswer)
{
    static QHash<int, QVector<QByteArray>> made;
    // Looking up a new count inserts an empty vector, which the next line takes as "not made yet".
    QVector<QByteArray> &bodies = made[productsPerAnswer];
    if (bodies.isEmpty()) {
        // Seeding anew for each count makes the bytes independent of which counts were asked for
        // earlier. One generator runs through all the categories, so changing the code order or
        // adding a draw changes the bodies that follow.
        QRandomGenerator random(4242);
        for (const char *code : Categories::codeList)
            bodies.append(storeAnswer(QByteArray(code).toInt(), productsPerAnswer, random));
    }
    return bodies;
}

} // namespace

Expected<QVector<QByteArray>> Workload::answers(int productsPerAnswer)
{
    // An unset variable and an empty one both select the generated answers.
    const QByteArray folder = qgetenv("VARNICK_BENCH_BODIES");
    if (folder.isEmpty())
        return generated(productsPerAnswer);
    // Refused rather than ignored, so that a result is never reported for a size that was not run.
    if (productsPerAnswer != 1000)
        return failed(QStringLiteral("saved answers come in one size"));
    QVector<QByteArray> bodies;
    const QDir dir(QString::fromLocal8Bit(folder));
    // One unreadable file fails the whole call, so a benchmark never runs on part of the
    // categories.
    for (const char *code : Categories::codeList) {
        QFile file(dir.filePath(QLatin1String(code)));
        if (!file.open(QIODevice::ReadOnly))
            return failed(QStringLiteral("cannot read ") + file.fileName());
        bodies.append(file.readAll());
    }
    return bodies;
}

Expected<void> Workload::writeAnswers(const QString &folder, int productsPerAnswer)
{
    // Takes the generated bodies even when the environment variable names a folder of saved ones.
    const QVector<QByteArray> bodies = generated(productsPerAnswer);
    for (int i = 0; i < bodies.size(); ++i) {
        // QSaveFile puts the file in place only on commit, so a failed write leaves an existing
        // file of that name as it was. Files committed in earlier rounds stay.
        QSaveFile file(QDir(folder).filePath(Categories::code(i)));
        if (!file.open(QIODevice::WriteOnly) || file.write(bodies.at(i)) != bodies.at(i).size() ||
            !file.commit())
            return failed(file.fileName() + QStringLiteral(": ") + file.errorString());
    }
    return {};
}

Workload::Form Workload::filtered(int sortId)
{
    // Each name holds one brand of twelve, so two brands keep a sixth of the rows;
    // a feature occurs in about one name in six.
    return Form{QStringLiteral("美的\n小米"), QStringLiteral("便携"), sortId};
}

Workload::Form Workload::sortAll(int sortId)
{
    // Null strings, not merely empty ones: fetch ticks a box for any text that is not null, even
    // an empty one.
    return Form{QString(), QString(), sortId};
}

// The worker moves the rows of each answer into one list
// (GetProduct::get_product); the list goes over a queued signal as the event's
// only reference, which the window takes over, filters and sorts
// (MainWindow::filtrate_apply_list). Keep this in step with those two.
ProductRows Workload::fetch(const QVector<QByteArray> &bodies, const Form &form)
{
    // An answer that cannot be read adds no rows and does not stop the run, so a short result may
    // come from a failed read as well as from the filters.
    FetchedRows fetched;
    for (const QByteArray &body : bodies)
        static_cast<void>(fetched.add(body, QByteArray())); // what the log tells
    FormSettings settings;
    settings.includeSwitch = form.include.isNull() ? Qt::Unchecked : Qt::Checked;
    settings.includeKeywords = form.include;
    settings.excludeSwitch = form.exclude.isNull() ? Qt::Unchecked : Qt::Checked;
    settings.excludeKeywords = form.exclude;
    settings.sortId = form.sortId;
    return ProductList::workingList(fetched.takeRows(), settings);
}
