#include "app/helpwindows.h"

#include "app/main.h"

#include <QDialog>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QStringList>
#include <QTextBrowser>

namespace HelpWindows {

QString instructionsText()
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

QFrame *makeInstructionsWindow()
{
    auto *frame = new QFrame;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowIcon(QIcon(QStringLiteral("./resouses/0.svg")));
    frame->setFixedSize(594, 384);
    frame->setWindowTitle(QStringLiteral("使用说明"));
    auto *text = new QTextBrowser(frame);
    text->setGeometry(40, 60, 511, 281);
    text->setText(instructionsText());
    return frame;
}

QDialog *makeAboutDialog()
{
    auto *dialog = new QDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowIcon(QIcon(QStringLiteral("./resouses/1.svg")));
    dialog->setWindowTitle(QStringLiteral("关于软件"));
    dialog->setFixedSize(250, 130);
    auto *name = new QLabel(dialog);
    auto *details = new QLabel(dialog);
    name->setText(QStringLiteral("Varnick"));
    name->adjustSize();
    name->move(70, 10);
    details->setText(QStringLiteral("版本：Beta 1.2\n界面：QT 5\n时间：2019.12.01"));
    details->adjustSize();
    details->move(60, 40);
    return dialog;
}

} // namespace HelpWindows

void MainWindow::us_it()
{
    HelpWindows::makeInstructionsWindow()->show();
}

void MainWindow::about_it()
{
    HelpWindows::makeAboutDialog()->show();
}
