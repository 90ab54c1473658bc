#include "app/categories.h"
#include "catalogue/fetchedrows.h"
#include "catalogue/productlist.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <benchmark/benchmark.h>

// One fetch's data path: an answer of 1,000 products for each category to the
// sorted, filtered working list (FetchedRows::rowsFromBodies, then
// ProductList::workingList). VARNICK_BENCH_BODIES may name a folder with real
// answers saved as files named by category code (3, 1, 2 and 4).

namespace {

constexpr int productsPerAnswer = 1000;

const char *const brands[] = {"美的",   "海尔", "小米",   "苏泊尔", "九阳", "飞利浦",
                              "帮宝适", "花王", "欧莱雅", "兰蔻",   "维达", "蓝月亮"};
const char *const items[] = {"电饭煲",   "空气炸锅", "吹风机",   "纸尿裤",     "保湿面霜",
                             "洗衣液",   "蓝牙耳机", "电热水壶", "破壁料理机", "扫地机器人",
                             "婴儿湿巾", "精华液",   "抽纸",     "洗发水"};
const char *const features[] = {"家用", "智能", "大容量", "便携", "多功能", "官方正品",
                                "4L",   "超薄", "无线",   "温和", "加厚",   "套装"};
const char *const sellPoints[] = {"智能预约，精准控温", "一键操作，轻松上手", "温和配方，宝宝适用",
                                  "大吸力，长续航", "官方直供，品质保障"};

template <size_t N> QString pick(QRandomGenerator &random, const char *const (&pool)[N])
{
    return QString::fromUtf8(pool[random.bounded(static_cast<int>(N))]);
}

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

QString productObject(QRandomGenerator &random, int serial)
{
    // About one product in six has been applied for already.
    const QString applyId = random.bounded(6) == 0
                                ? QString::number(random.bounded(100000, 99999999))
                                : QStringLiteral("0");
    const QString name = pick(random, brands) + pick(random, items) + pick(random, features) +
                         pick(random, features);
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
QByteArray storeAnswer(const QString &code, QRandomGenerator &random)
{
    QStringList products;
    for (int i = 0; i < productsPerAnswer; ++i)
        products.append(productObject(random, code.toInt() * productsPerAnswer + i));
    return QStringLiteral(
               "getFreeTabData(\n{\"code\":\"1\",\"msg\":\"success\",\"data\":{\"pageNo\":1,"
               "\"totalCount\":%1,\"productBriefInfoDTOList\":[%2]}})")
        .arg(productsPerAnswer)
        .arg(products.join(QLatin1Char(',')))
        .toUtf8();
}

QVector<QByteArray> answers(QString *problem)
{
    QVector<QByteArray> bodies;
    const QByteArray folder = qgetenv("VARNICK_BENCH_BODIES");
    if (folder.isEmpty()) {
        QRandomGenerator random(4242);
        for (const char *code : Categories::codeList)
            bodies.append(storeAnswer(QLatin1String(code), random));
        return bodies;
    }
    const QDir dir(QString::fromLocal8Bit(folder));
    for (const char *code : Categories::codeList) {
        QFile file(dir.filePath(QLatin1String(code)));
        if (!file.open(QIODevice::ReadOnly)) {
            *problem = QStringLiteral("cannot read ") + file.fileName();
            return {};
        }
        bodies.append(file.readAll());
    }
    return bodies;
}

void BM_DataPath(benchmark::State &state)
{
    QString problem;
    const QVector<QByteArray> bodies = answers(&problem);
    if (bodies.isEmpty()) {
        state.SkipWithError(qPrintable(problem));
        return;
    }
    qint64 bytes = 0;
    for (const QByteArray &body : bodies)
        bytes += body.size();

    FormSettings settings;
    settings.includeSwitch = Qt::Checked;
    settings.includeKeywords = QStringLiteral("智能\n家用");
    settings.excludeSwitch = Qt::Checked;
    settings.excludeKeywords = QStringLiteral("便携");
    settings.sortId = ProductList::ascendingId;

    int delivered = 0;
    int working = 0;
    for (auto _ : state) {
        ProductRows rows = FetchedRows::rowsFromBodies(bodies);
        delivered = rows.size();
        const ProductRows list = ProductList::workingList(std::move(rows), settings);
        benchmark::DoNotOptimize(list.constData());
        working = list.size();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["body_KB"] = static_cast<double>(bytes) / 1024.0;
    state.counters["kept_rows"] = delivered;
    state.counters["working_rows"] = working;
}

} // namespace

BENCHMARK(BM_DataPath)->Unit(benchmark::kMillisecond);
