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

void MainWindow::load()
{
    ErrorTrap trap(reporter_, routineLocation(QStringLiteral("Form1"), QStringLiteral("Form_Load")));
    trap.line(100);
    applySkin();

    trap.line(102);
    const QString cursorFile = installPath(services_.shell, QStringLiteral("HAND-M.CUR"));
    if (QFileInfo::exists(cursorFile)) {
        trap.line(104);
        const QPixmap picture(cursorFile, "cur");
        if (picture.isNull()) {
            trap.raise(errors::invalidPropertyValue());
        } else {
            handCursor_ = QCursor(picture, 5, 0); // the fingertip
            haveHandCursor_ = true;
        }
    }

    trap.line(106);
    if (services_.settings.read(settings::snapshot, QString()).isEmpty())
        samples_->record();
    trap.line(124);
    if (services_.settings.read(settings::snapshot, QString()).isEmpty())
        samples_->record();

    trap.line(126);
    setWindowTitle(programTitle);
    setWindowIcon(QIcon(installPath(services_.shell, QStringLiteral("glintmark.ico"))));
    applicationTitle_ = shortenedTitle(programTitle);

    trap.line(128);
    documentList_->setHeaderLabels({QStringLiteral("Publisher File(s)")});
    documentList_->setHeaderHidden(false);
    trap.line(130);
    // 7000 twips at the least; the column fills the list, so that no blank
    // stands beside a path cut short.
    documentList_->header()->setMinimumSectionSize(467);
    documentList_->setColumnWidth(0, 467);

    trap.line(132);
    {
        QString desktop;
        if (trap.assign(desktop, services_.shell.desktopFolder()))
            outputFolderEdit_->setText(services_.settings.read(settings::outputFolder, desktop + QDir::separator()));
    }
    trap.line(134);
    {
        bool selected = true;
        if (trap.assign(selected,
                        settings::toTruth(services_.settings.read(settings::toChosenFolder, QStringLiteral("1")))))
            setOptionFromStore(toFolderOption_, selected);
    }
    trap.line(136);
    {
        bool selected = false;
        if (trap.assign(selected,
                        settings::toTruth(services_.settings.read(settings::besideDocument, QStringLiteral("0")))))
            setOptionFromStore(besideDocumentOption_, selected);
    }
    trap.line(138);
    outputFolderRow_->setEnabled(toFolderOption_->isChecked());

    trap.line(144);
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

void MainWindow::chooseOutputFolder()
{
    ErrorTrap trap(reporter_, routineLocation(QStringLiteral("Form1"), QStringLiteral("PushButton6_Click")));
    trap.line(100);
    const QString chosen = services_.dialogs.pickFolder(QStringLiteral("Please select folder:"),
                                                        services_.settings.read(settings::lastOutputFolder, QString()));
    trap.line(102);
    if (chosen.isEmpty())
        return;
    trap.line(104);
    services_.settings.write(settings::lastOutputFolder, chosen);
    if (!chosen.endsWith(QDir::separator()) && !chosen.endsWith(QLatin1Char('\\'))) {
        trap.line(106);
        outputFolderEdit_->setText(chosen + QDir::separator());
    } else {
        trap.line(108);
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
