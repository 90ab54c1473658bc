#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The store's trial categories, in the order of the form's category boxes
// (Ui_MainWindow::categoryBoxes). A further category is its code added here
// and its box added to the form; its count, its place in config.ini and its
// fetch follow from this list.
namespace Categories {

inline constexpr std::array<const char *, 4> codeList = {{"3", "1", "2", "4"}};
inline constexpr int count = static_cast<int>(codeList.size());

// One check state per category, in box order.
using States = std::array<int, count>;

inline States allChecked()
{
    States states{};
    states.fill(Qt::Checked);
    return states;
}

inline QString code(int index)
{
    return QString::fromLatin1(codeList.at(static_cast<std::size_t>(index)));
}

// The codes of the categories whose box is fully checked, in box order.
inline QStringList chosen(const States &states)
{
    QStringList codes;
    for (int i = 0; i < count; ++i) {
        if (states[static_cast<std::size_t>(i)] == Qt::Checked)
            codes.append(code(i));
    }
    return codes;
}

} // namespace Categories
