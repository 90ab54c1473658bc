// MainWindow's settings: config.ini read into the form at start and written
// whole on every change.
#include "app/main.h"

#include "base/localfile.h"
#include "settings/configfile.h"
#include "settings/keywordinput.h"
#include "settings/messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>
#include <QTextEdit>
#include <QVector>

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

// The mapping between the form and its values, each way, and the signals
// that tell of a change: a further setting is added to all three here.

FormSettings MainWindow::formSettings() const
{
    FormSettings settings;
    settings.includeKeywords = textEdit->toPlainText();
    settings.includeSwitch = checkBox->checkState();
    settings.excludeKeywords = textEdit_2->toPlainText();
    settings.excludeSwitch = checkBox_2->checkState();
    settings.sortId = buttonGroup->checkedId();
    const QVector<QCheckBox *> boxes = categoryBoxes();
    Q_ASSERT(boxes.size() == Categories::count);
    for (int i = 0; i < Categories::count; ++i)
        settings.categories[std::size_t(i)] = boxes.at(i)->checkState();
    return settings;
}

void MainWindow::showFormSettings(const FormSettings &settings)
{
    checkBox->setChecked(settings.includeSwitch != 0);
    textEdit->setPlainText(settings.includeKeywords);
    checkBox_2->setChecked(settings.excludeSwitch != 0);
    textEdit_2->setPlainText(settings.excludeKeywords);
    if (QAbstractButton *sort = buttonGroup->button(settings.sortId))
        sort->setChecked(true);
    const QVector<QCheckBox *> boxes = categoryBoxes();
    Q_ASSERT(boxes.size() == Categories::count);
    for (int i = 0; i < Categories::count; ++i)
        boxes.at(i)->setCheckState(
            static_cast<Qt::CheckState>(settings.categories[std::size_t(i)]));
}

void MainWindow::connectFormSettings()
{
    connect(textEdit, &QTextEdit::textChanged, this, &MainWindow::save_settings);
    connect(textEdit_2, &QTextEdit::textChanged, this, &MainWindow::save_settings);
    connect(checkBox, &QCheckBox::stateChanged, this, &MainWindow::save_settings);
    connect(checkBox_2, &QCheckBox::stateChanged, this, &MainWindow::save_settings);
    for (QCheckBox *box : categoryBoxes())
        connect(box, &QCheckBox::stateChanged, this, &MainWindow::save_settings);
    connect(buttonGroup, qOverload<QAbstractButton *>(&QButtonGroup::buttonClicked), this,
            &MainWindow::save_settings);
}

void MainWindow::guardKeywordBoxes()
{
    for (QTextEdit *box : {textEdit, textEdit_2})
        connect(new KeywordInput(box), &KeywordInput::refused, this, &MainWindow::printf);
}

void MainWindow::load_settings()
{
    const Expected<QByteArray, LocalFile::ReadFailure> file =
        LocalFile::readRegular(ConfigFile::fileName(), LocalFile::configLimit);
    if (!file && file.reason().kind == LocalFile::ReadFailure::Missing)
        return; // the form's own state; nothing is written until a change
    const Loaded<FormSettings> settings =
        file ? ConfigFile::parse(*file) : Loaded<FormSettings>{{}, file.reason().text};
    if (!settings.complete()) {
        printf(SettingsMessages::configRejected(settings.problems));
        m_configRejected = true;
    }

    showFormSettings(settings.value);
}

void MainWindow::save_settings()
{
    // The boxes hold no more than the file gives back and the window lays out
    // quickly. A keystroke past the limits never lands (KeywordInput); what
    // else does (a paste, a drop) keeps the keywords that fit. Putting them in
    // place runs this slot again, which saves them.
    for (QTextEdit *box : {textEdit, textEdit_2}) {
        QString text = box->toPlainText();
        ConfigFile::DroppedKeywords dropped;
        if (ConfigFile::fitKeywords(&text, &dropped)) {
            if (dropped.tooLong > 0)
                printf(SettingsMessages::longKeywordsDropped(dropped.tooLong,
                                                             ConfigFile::keywordLimit));
            if (dropped.pastBox > 0)
                printf(SettingsMessages::keywordsPastBoxDropped(ConfigFile::keywordBoxLimit));
            KeywordInput::fitInPlace(box, text);
            return;
        }
    }
    // A filter without keywords is off. Unchecking its box runs this slot
    // again, nested; that inner call writes the file whole before this one goes on.
    if (textEdit->toPlainText().isEmpty())
        checkBox->setChecked(false);
    if (textEdit_2->toPlainText().isEmpty())
        checkBox_2->setChecked(false);
    const FormSettings settings = formSettings();

    // A failure is said once, and again only after a save has succeeded.
    auto reportFailure = [this](const QString &line) {
        if (!m_configSaveFailing)
            printf(line);
        m_configSaveFailing = true;
    };
    if (m_configRejected) {
        const Expected<QString> backup = LocalFile::moveAside(ConfigFile::fileName());
        if (backup)
            printf(SettingsMessages::configKeptAs(*backup));
        else if (LocalFile::isPresent(ConfigFile::fileName()))
            return reportFailure(SettingsMessages::configNotKept(backup.reason()));
        m_configRejected = false;
    }
    const Expected<void> saved = LocalFile::replace(
        ConfigFile::fileName(), ConfigFile::render(settings, platformLineEnd()), -1);
    if (!saved)
        return reportFailure(SettingsMessages::configSaveFailed(saved.reason()));
    m_configSaveFailing = false;
}
