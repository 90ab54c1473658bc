/*
 * Declares the set of pointers through which other code reaches the main window's widgets; forward
 * declarations spare includers the Qt widget headers.
 */
#pragma once

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMainWindow;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTableWidget;
class QTextBrowser;
class QTextEdit;
class QToolBar;
class QWidget;

// Enough to declare categoryBoxes; code that calls it must include QVector itself.
template <typename T> class QVector;

// The main window's form: fixed positions, no layouts, no connections.
class Ui_MainWindow
{
public:
    // None of these pointers has a value before setupUi runs. Qt's parent objects own what they
    // point to, so they must not be used after the window is destroyed.
    QWidget *centralwidget;
    QTableWidget *tableWidget;
    QGroupBox *groupBox_2;
    QTextBrowser *textBrowser;
    QGroupBox *groupBox;
    QTextEdit *textEdit;
    QTextEdit *textEdit_2;
    QCheckBox *checkBox;
    QCheckBox *checkBox_2;
    QGroupBox *groupBox_3;
    QLabel *label;
    QGroupBox *groupBox_4;
    QPushButton *pushButton_3;
    QPushButton *pushButton_4;
    QRadioButton *radioButton;
    QButtonGroup *buttonGroup;
    QRadioButton *radioButton_2;
    QCheckBox *checkBox_4;
    QCheckBox *checkBox_5;
    QCheckBox *checkBox_6;
    QCheckBox *checkBox_7;
    QLabel *label_3;
    QGroupBox *groupBox_5;
    QPushButton *pushButton_9;
    QLabel *label_2;
    QPushButton *pushButton;
    QMenuBar *menubar;
    QStatusBar *statusBar;
    QToolBar *toolBar;
    QAction *action1;
    QAction *action2;

    // Call once per window, before anything else here.
    void setupUi(QMainWindow *MainWindow);
    // The category boxes in the order of Categories::codeList.
    QVector<QCheckBox *> categoryBoxes() const;
    void retranslateUi(QMainWindow *MainWindow);
};
