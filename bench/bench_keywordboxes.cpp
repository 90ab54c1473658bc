// BM_KeywordBoxes: both keyword boxes filled to their limit, as the window's
// start fills them from the largest config.ini the program writes, and laid out
// on screen. Arguments pick the text: 0 one-character lines (most lines),
// 1 lines of 1024 Chinese characters, 2 lines of 1024 letters without a blank
// (wrapped anywhere), 3 short words with blanks.
#include "settings/configfile.h"

#include <QApplication>
#include <QFont>
#include <QTextEdit>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

QString fullBox(int kind)
{
    QString line;
    switch (kind) {
    case 0:
        line = QStringLiteral("壳");
        break;
    case 1:
        line = QString(ConfigFile::keywordLimit, QChar(0x58f3));
        break;
    case 2:
        line = QString(ConfigFile::keywordLimit, QLatin1Char('x'));
        break;
    default:
        line = QStringLiteral("蓝牙 耳机 降噪");
    }
    QString text;
    while (text.size() < ConfigFile::keywordBoxLimit)
        text += line + QLatin1Char('\n');
    ConfigFile::fitKeywords(&text);
    return text;
}

void BM_KeywordBoxes(benchmark::State &state)
{
    const QString text = fullBox(int(state.range(0)));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(font.pointSize());
    QApplication::setFont(font);
    for (auto _ : state) {
        // the group box and both boxes at the form's places and sizes
        QWidget group;
        group.resize(221, 261);
        QTextEdit include(&group);
        include.setGeometry(10, 50, 95, 201);
        QTextEdit exclude(&group);
        exclude.setGeometry(116, 50, 95, 201);
        include.setPlainText(text);
        exclude.setPlainText(text);
        group.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(include.document()->size());
        benchmark::DoNotOptimize(exclude.document()->size());
    }
    state.SetItemsProcessed(state.iterations() * 2 * text.size());
}
BENCHMARK(BM_KeywordBoxes)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
