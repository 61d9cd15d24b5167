// Loading the window (Form_Load), the skin, the output options and closing.
#include "main_window.h"

#include "application_title.h"
#include "settings_table.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>

namespace glintmark {

namespace {

QString installPath(DesktopShell& shell, const QString& relative)
{
    return shell.installFolder() + QDir::separator() + relative;
}

} // namespace

void MainWindow::applySkin()
{
    const QString skin
        = installPath(services_.shell, QStringLiteral("x") + QDir::separator() + QStringLiteral("o.cjs"));
    const QFileInfo info(skin);
    if (!info.isFile() || info.isHidden())
        return;
    // The button-face background on the window and its frames and options,
    // then the skin itself: a style sheet.
    const QColor buttonFace = palette().color(QPalette::Button);
    for (QWidget* w :
         std::initializer_list<QWidget*>{this, qualityFrame_, outputFolderRow_, formatFrame_, saveOptionFrame_,
                                         bmpOption_, jpgOption_, toFolderOption_, besideDocumentOption_}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, buttonFace);
        w->setPalette(p);
        // Option buttons take the colour without painting a patch of their own.
        w->setAutoFillBackground(!qobject_cast<QRadioButton*>(w) && w != outputFolderRow_);
    }
    QFile file(skin);
    if (!file.open(QIODevice::ReadOnly))
        return;
    setStyleSheet(QString::fromUtf8(file.readAll()));
}

// The statements of `Form_Load` an error report names, by the line
// numbers its reports give.
namespace load_line {
constexpr int applySkin = 100;
constexpr int findHandCursor = 102;
constexpr int loadHandCursor = 104;
constexpr int recordSamples = 106;
constexpr int recordSamplesAgain = 124;
constexpr int setTitle = 126;
constexpr int setListHeader = 128;
constexpr int setListWidth = 130;
constexpr int readOutputFolder = 132;
constexpr int readToFolderOption = 134;
constexpr int readBesideOption = 136;
constexpr int enableFolderRow = 138;
constexpr int checkPublisherInstalled = 144;
} // namespace load_line

void MainWindow::load()
{
    ErrorTrap trap(reporter_, routineLocation(QStringLiteral("Form1"), QStringLiteral("Form_Load")));
    trap.line(load_line::applySkin);
    applySkin();

    trap.line(load_line::findHandCursor);
    const QString cursorFile = installPath(services_.shell, QStringLiteral("HAND-M.CUR"));
    if (QFileInfo::exists(cursorFile)) {
        trap.line(load_line::loadHandCursor);
        const QPixmap picture(cursorFile, "cur");
        if (picture.isNull()) {
            trap.raise(errors::invalidPropertyValue());
        } else {
            handCursor_ = QCursor(picture, 5, 0); // the fingertip
            haveHandCursor_ = true;
        }
    }

    trap.line(load_line::recordSamples);
    if (services_.settings.read(settings::snapshot, QString()).isEmpty())
        samples_->record();
    trap.line(load_line::recordSamplesAgain);
    if (services_.settings.read(settings::snapshot, QString()).isEmpty())
        samples_->record();

    trap.line(load_line::setTitle);
    setWindowTitle(programTitle);
    setWindowIcon(QIcon(installPath(services_.shell, QStringLiteral("glintmark.ico"))));
    applicationTitle_ = shortenedTitle(programTitle);

    trap.line(load_line::setListHeader);
    documentList_->setHeaderLabels({QStringLiteral("Publisher File(s)")});
    documentList_->setHeaderHidden(false);
    trap.line(load_line::setListWidth);
    // 7000 twips at the least; the column fills the list, so that no blank
    // stands beside a path cut short.
    documentList_->header()->setMinimumSectionSize(467);
    documentList_->setColumnWidth(0, 467);

    trap.line(load_line::readOutputFolder);
    {
        QString desktop;
        if (trap.assign(desktop, services_.shell.desktopFolder()))
            outputFolderEdit_->setText(services_.settings.read(settings::outputFolder, desktop + QDir::separator()));
    }
    trap.line(load_line::readToFolderOption);
    {
        bool selected = true;
        if (trap.assign(selected,
                        settings::toTruth(services_.settings.read(settings::toChosenFolder, QStringLiteral("1")))))
            setOptionFromStore(toFolderOption_, selected);
    }
    trap.line(load_line::readBesideOption);
    {
        bool selected = false;
        if (trap.assign(selected,
                        settings::toTruth(services_.settings.read(settings::besideDocument, QStringLiteral("0")))))
            setOptionFromStore(besideDocumentOption_, selected);
    }
    trap.line(load_line::enableFolderRow);
    outputFolderRow_->setEnabled(toFolderOption_->isChecked());

    trap.line(load_line::checkPublisherInstalled);
    checks_->checkInstalled();
}

// Setting an option from code raises its click (through its toggled
// signal) when it was not selected; clearing one raises nothing.
void MainWindow::setOptionFromStore(QRadioButton* option, bool selected)
{
    if (selected == option->isChecked())
        return;
    if (selected) {
        option->setChecked(true);
        return;
    }
    saveOptionGroup_->setExclusive(false);
    option->setChecked(false);
    saveOptionGroup_->setExclusive(true);
}

void MainWindow::optionClicked()
{
    services_.settings.write(settings::toChosenFolder, settings::truthText(toFolderOption_->isChecked()));
    services_.settings.write(settings::besideDocument, settings::truthText(besideDocumentOption_->isChecked()));
    outputFolderRow_->setEnabled(toFolderOption_->isChecked());
}

void MainWindow::outputFolderEdited(const QString& text)
{
    services_.settings.write(settings::outputFolder, text);
}

// The statements of `PushButton6_Click`, by their report lines.
namespace choose_folder_line {
constexpr int askForFolder = 100;
constexpr int testChosen = 102;
constexpr int rememberChosen = 104;
constexpr int showWithSeparator = 106;
constexpr int showAsChosen = 108;
} // namespace choose_folder_line

void MainWindow::chooseOutputFolder()
{
    ErrorTrap trap(reporter_, routineLocation(QStringLiteral("Form1"), QStringLiteral("PushButton6_Click")));
    trap.line(choose_folder_line::askForFolder);
    const QString chosen = services_.dialogs.pickFolder(QStringLiteral("Please select folder:"),
                                                        services_.settings.read(settings::lastOutputFolder, QString()));
    trap.line(choose_folder_line::testChosen);
    if (chosen.isEmpty())
        return;
    trap.line(choose_folder_line::rememberChosen);
    services_.settings.write(settings::lastOutputFolder, chosen);
    if (!chosen.endsWith(QDir::separator()) && !chosen.endsWith(QLatin1Char('\\'))) {
        trap.line(choose_folder_line::showWithSeparator);
        outputFolderEdit_->setText(chosen + QDir::separator());
    } else {
        trap.line(choose_folder_line::showAsChosen);
        outputFolderEdit_->setText(chosen);
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!isRunning()) {
        event->accept();
        return;
    }
    // Mid-run the program ends at once. Settings are already stored, every
    // picture file is either complete or was never named, and the reader
    // child ends with its parent.
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace glintmark
