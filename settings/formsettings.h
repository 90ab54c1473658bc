#pragma once

#include "app/categories.h"

#include <QString>

#include <array>

// The values config.ini holds, as the form shows them, and which the product
// list's filters and sort take: the window reads and shows them only as a whole
// (MainWindow::formSettings / showFormSettings).
struct FormSettings
{
    QString includeKeywords; // textEdit's plain text, lines separated by '\n'
    int includeSwitch = 0;   // checkBox's check state
    QString excludeKeywords; // textEdit_2
    int excludeSwitch = 0;   // checkBox_2
    int sortId = -3;         // buttonGroup's checked id
    // The category boxes' check states, in the order of Categories::codeList; all checked.
    Categories::States categories = Categories::allChecked();

    bool operator==(const FormSettings &o) const;
};
