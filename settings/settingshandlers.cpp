// MainWindow's settings: config.ini read into the form at start and written
// whole on every change.
#include "app/main.h"

#include "app/localfile.h"
#include "settings/formsettings.h"
#include "settings/messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QRadioButton>
#include <QSaveFile>
#include <QTextEdit>

namespace {

QByteArray platformLineEnd()
{
#ifdef Q_OS_WIN
    return QByteArrayLiteral("\r\n");
#else
    return QByteArrayLiteral("\n");
#endif
}

} // namespace

void MainWindow::load_settings()
{
    const LocalFile::ReadResult file =
        LocalFile::readRegular(ConfigFile::fileName(), LocalFile::configLimit);
    if (file.status == LocalFile::ReadResult::Missing)
        return; // the form's own state; nothing is written until a change
    bool complete = false;
    QString reason = file.error;
    FormSettings settings;
    if (file.status == LocalFile::ReadResult::Ok)
        settings = ConfigFile::parse(file.data, &complete, &reason);
    if (!complete) {
        printf(SettingsMessages::configRejected(reason));
        configRejected = true;
    }

    checkBox->setChecked(settings.includeSwitch != 0);
    textEdit->setPlainText(settings.includeKeywords);
    checkBox_2->setChecked(settings.excludeSwitch != 0);
    textEdit_2->setPlainText(settings.excludeKeywords);
    if (QAbstractButton *sort = buttonGroup->button(settings.sortId))
        sort->setChecked(true);
    QCheckBox *boxes[] = {checkBox_4, checkBox_5, checkBox_6, checkBox_7};
    for (int i = 0; i < 4; ++i)
        boxes[i]->setCheckState(static_cast<Qt::CheckState>(settings.categories[i]));
}

void MainWindow::save_settings()
{
    // Unchecking a filter box runs this slot again, nested; that inner call
    // writes the file whole before this one goes on.
    FormSettings settings;
    settings.includeKeywords = textEdit->toPlainText();
    if (settings.includeKeywords.isEmpty())
        checkBox->setChecked(false);
    settings.includeSwitch = checkBox->checkState();
    settings.excludeKeywords = textEdit_2->toPlainText();
    if (settings.excludeKeywords.isEmpty())
        checkBox_2->setChecked(false);
    settings.excludeSwitch = checkBox_2->checkState();
    settings.sortId = buttonGroup->checkedId();
    settings.categories = {checkBox_4->checkState(), checkBox_5->checkState(),
                           checkBox_6->checkState(), checkBox_7->checkState()};

    // A failure is said once, and again only after a save has succeeded.
    auto failed = [this](const QString &line) {
        if (!configSaveFailing)
            printf(line);
        configSaveFailing = true;
    };
    if (configRejected) {
        QString error;
        if (const std::optional<QString> backup =
                LocalFile::moveAside(ConfigFile::fileName(), &error)) {
            printf(SettingsMessages::configKeptAs(*backup));
        } else if (QFileInfo::exists(ConfigFile::fileName()) ||
                   QFileInfo(ConfigFile::fileName()).isSymLink()) {
            return failed(SettingsMessages::configNotKept(error));
        }
        configRejected = false;
    }
    LocalFile::removeSaveLeftovers(ConfigFile::fileName());
    QSaveFile file(ConfigFile::fileName());
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(ConfigFile::render(settings, platformLineEnd())) < 0 || !file.commit())
        return failed(SettingsMessages::configSaveFailed(file.errorString()));
    configSaveFailing = false;
}
