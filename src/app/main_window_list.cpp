// The document list: removing, clearing, drag reordering, and every way of
// adding documents (open dialog, whole folders, drops, samples).
#include "main_window.h"

#include "extract/path_names.h"
#include "settings_table.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>

namespace glintmark {

void MainWindow::removeSelectedItem()
{
    // The hourglass pointer doubles as the busy flag: while it shows, the list must not lose rows,
    // so both this and clearList do nothing.
    if (pointer_ == Pointer::Hourglass || documentList_->topLevelItemCount() == 0)
        return;
    const QList<QTreeWidgetItem*> selected = documentList_->selectedItems();
    if (selected.isEmpty())
        return;
    // takeTopLevelItem only detaches the item and passes ownership to the caller, so it has to be
    // deleted here. With several rows selected, just the first one returned goes.
    delete documentList_->takeTopLevelItem(documentList_->indexOfTopLevelItem(selected.first()));
    // Rows below the removed one move up, so the remembered row could now name another document.
    // With -1, listMouseMove moves nothing until startDrag records a row again.
    draggedRow_ = -1;
}

// The statement of `PushButton3_Click`, by its report line.
namespace clear_list_line {
constexpr int clearUnlessRunning = 100;
} // namespace clear_list_line

void MainWindow::clearList()
{
    ErrorTrap trap(reporter_, routineLocation(QStringLiteral("Form1"), QStringLiteral("PushButton3_Click")));
    trap.line(clear_list_line::clearUnlessRunning);
    if (pointer_ != Pointer::Hourglass) {
        documentList_->clear();
        draggedRow_ = -1;
    }
}

// Records which row a drag begins from; listMouseMove needs this as well as dragActive_, which
// eventFilter sets on the press.
void MainWindow::startDrag(QTreeWidgetItem* item)
{
    const QString dragIcon = services_.shell.installFolder() + QDir::separator() + QStringLiteral("drag.ico");
    const QPixmap picture(dragIcon, "ico");
    // Without a readable icon the cursor stays as it was and the drag still works. The hot spot is
    // the centre of the picture.
    if (!picture.isNull())
        documentList_->viewport()->setCursor(QCursor(picture, picture.width() / 2, picture.height() / 2));
    draggedRow_ = documentList_->indexOfTopLevelItem(item);
}

// Reorders by swapping the texts of two rows while the items themselves stay in place. Dragging A
// down through A, B, C gives B, A, C and then B, C, A. A pointer that jumps straight from the
// first row to the third swaps those two alone, giving C, B, A.
void MainWindow::listMouseMove(QMouseEvent* event)
{
    if (pointer_ != Pointer::Hourglass)
        setPointer(Pointer::Default);
    if (!dragActive_)
        return;
    QTreeWidgetItem* hover = documentList_->itemAt(event->position().toPoint());
    const int hoverRow = hover ? documentList_->indexOfTopLevelItem(hover) : -1;
    // A hover over blank space gives row -1, and the dragged row may be unset or past the end of a
    // list that has shrunk; topLevelItem must not be dereferenced for such a row.
    if (hoverRow < 0 || draggedRow_ < 0 || draggedRow_ >= documentList_->topLevelItemCount())
        return;
    QTreeWidgetItem* dragged = documentList_->topLevelItem(draggedRow_);
    // Covers the pointer still being over the dragged row, and also a different row with an equal
    // text, where a swap would change nothing.
    if (dragged->text(0) == hover->text(0))
        return;
    const QString kept = dragged->text(0);
    dragged->setText(0, hover->text(0));
    hover->setText(0, kept);
    documentList_->clearSelection();
    hover->setSelected(true);
    // NoUpdate moves the keyboard's current item without touching the selection set just above.
    documentList_->setCurrentItem(hover, 0, QItemSelectionModel::NoUpdate);
    // The dragged text now lives in the hovered row, so the next move has to start from there.
    draggedRow_ = hoverRow;
    scrollNear(hoverRow, event->position().toPoint().y());
}

// Near the list's top or bottom edge the neighbour of the hovered item is
// brought into view, so a drag can travel past what is shown.
void MainWindow::scrollNear(int hoveredRow, int pointerY)
{
    // sizeHintForRow gives -1 when there is no row to measure, hence the floor of 1. With rows 20
    // high in a view of 200, a pointer above 20 scrolls up and one below 180 scrolls down.
    const int rowHeight = std::max(1, documentList_->sizeHintForRow(0));
    const int viewHeight = documentList_->viewport()->height();
    if (pointerY < rowHeight && hoveredRow >= 1)
        documentList_->scrollToItem(documentList_->topLevelItem(hoveredRow - 1));
    else if (pointerY > viewHeight - rowHeight && hoveredRow + 1 < documentList_->topLevelItemCount())
        documentList_->scrollToItem(documentList_->topLevelItem(hoveredRow + 1));
}

// The statements of `PushButton1_Click` an error report names, by their report lines.
namespace add_files_line {
constexpr int start = 100;
constexpr int setFlags = 102;
constexpr int setTitle = 104;
constexpr int setFilter = 106;
constexpr int showDialog = 108;
constexpr int testSelection = 110;
constexpr int splitSelection = 112;
constexpr int testOneFile = 114;
constexpr int oneFile = 116;
constexpr int addOneFile = 118;
constexpr int joinFolderAndName = 128;
constexpr int collapseSeparators = 130;
constexpr int addEachFile = 132;
} // namespace add_files_line

void MainWindow::addFiles()
{
    ErrorTrap trap(reporter_, routineLocation(QStringLiteral("Form1"), QStringLiteral("PushButton1_Click")));
    OpenFilesRequest request;
    trap.line(add_files_line::start);
    trap.line(add_files_line::setFlags);
    request.flags = 0x280201;
    trap.line(add_files_line::setTitle);
    request.title = QStringLiteral("Add File(s) - Use Ctrl & Shift to select multiple files");
    trap.line(add_files_line::setFilter);
    request.filter = QStringLiteral("Publisher Documents (*.pub)|*.pub");
    trap.line(add_files_line::showDialog);
    QString selection;
    auto shown = services_.dialogs.openFiles(request);
    if (!shown && shown.error().number == error_number::bufferTooSmall) {
        services_.dialogs.message(applicationTitle_,
                                  QStringLiteral("You've selected too many files to add.\r\rPlease try adding via the "
                                                 "\"Add All\" button."),
                                  MessageIcon::None, MessageButtons::Ok);
        return;
    }
    trap.assign(selection, std::move(shown));
    trap.line(add_files_line::testSelection);
    if (selection.isEmpty())
        return;
    trap.line(add_files_line::splitSelection);
    const QStringList parts = selection.split(QChar(u'\0'));
    trap.line(add_files_line::testOneFile);
    if (parts.size() == 1) {
        trap.line(add_files_line::oneFile);
        trap.line(add_files_line::addOneFile);
        appendItem(parts.first());
        return;
    }
    const QChar separator = separatorFor(parts.first());
    for (qsizetype i = 1; i < parts.size(); ++i) {
        trap.line(add_files_line::joinFolderAndName);
        const QString path = parts.first() + separator + parts.at(i);
        trap.line(add_files_line::collapseSeparators);
        trap.line(add_files_line::addEachFile);
        appendItem(collapseSeparators(path));
    }
}

void MainWindow::appendFilesUnder(const QString& folder, const QString& pattern)
{
    for (const QString& path : scanner_->filesUnder(folder, pattern))
        appendItem(collapseSeparators(path));
}

// The statements of `PushButton4_Click` an error report names, by their report lines.
namespace add_folder_line {
constexpr int askExtension = 100;
constexpr int testExtension = 102;
constexpr int askFolder = 104;
constexpr int testFolder = 106;
constexpr int rememberFolder = 334;
constexpr int showBusy = 108;
constexpr int trimFolder = 110;
constexpr int addFilesUnder = 112;
constexpr int showIdle = 130;
} // namespace add_folder_line

void MainWindow::addAllFilesInFolder()
{
    ErrorTrap trap(reporter_, routineLocation(QStringLiteral("Form1"), QStringLiteral("PushButton4_Click")));
    trap.line(add_folder_line::askExtension);
    const QString answer = services_.dialogs.prompt(
        applicationTitle_,
        QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc "
                       "files, etc.)"),
        services_.settings.read(settings::extension, QStringLiteral("pub")));
    if (!answer.isEmpty())
        services_.settings.write(settings::extension, answer);
    trap.line(add_folder_line::testExtension);
    if (answer.isEmpty())
        return;
    trap.line(add_folder_line::askFolder);
    const QString chosen = services_.dialogs.pickFolder(
        QStringLiteral("Please select folder:"), services_.settings.read(settings::lastScannedFolder, QString()));
    trap.line(add_folder_line::testFolder);
    if (chosen.isEmpty())
        return;
    trap.line(add_folder_line::rememberFolder);
    services_.settings.write(settings::lastScannedFolder, chosen);
    trap.line(add_folder_line::showBusy);
    setPointer(Pointer::Hourglass);
    trap.line(add_folder_line::trimFolder);
    QString folder = chosen;
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    trap.line(add_folder_line::addFilesUnder);
    appendFilesUnder(folder, QStringLiteral("*.") + answer);
    trap.line(add_folder_line::showIdle);
    setPointer(Pointer::Default);
}

// Folders are expanded into the files found under them, with no filter on extension. Everything
// else is appended as given, including a path whose attributes cannot be read.
void MainWindow::addDroppedPaths(const QStringList& paths)
{
    for (const QString& path : paths) {
        const auto value = services_.attributes.of(path);
        if (value && (value.value() & attributes::directory)) {
            QString folder = path;
            while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
                folder.chop(1);
            appendFilesUnder(folder, QStringLiteral("*.*"));
        } else {
            appendItem(path);
        }
    }
}

void MainWindow::addPathsGiven(const QStringList& arguments)
{
    QStringList paths;
    for (const QString& argument : arguments)
        if (!argument.isEmpty())
            paths.append(QDir::toNativeSeparators(QFileInfo(argument).absoluteFilePath())); // as a drop gives them
    addDroppedPaths(paths);
}

namespace {

// Only a list of local files (and folders) is taken.
bool offersLocalFiles(const QMimeData* data)
{
    // The test for an empty list matters because all_of is true for one. A single address that is
    // not a local file rejects the whole offer.
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return false;
    const QList<QUrl> urls = data->urls();
    return std::all_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

} // namespace

bool MainWindow::listDropEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Qt's enter and move events both derive from QDropEvent, so one cast serves the two
        // cases.
        auto* offer = static_cast<QDropEvent*>(event);
        if (offersLocalFiles(offer->mimeData()))
            offer->acceptProposedAction();
        else
            offer->ignore();
        // True even for a refused offer: eventFilter then stops the event, and the tree's own drop
        // handling never sees it.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!offersLocalFiles(drop->mimeData()))
            return true;
        QStringList paths;
        for (const QUrl& url : drop->mimeData()->urls())
            paths.append(QDir::toNativeSeparators(url.toLocalFile()));
        drop->acceptProposedAction();
        addDroppedPaths(paths);
        return true;
    }
    default: return false;
    }
}

// The statement of `PushButton5_Click`, by its report line.
namespace load_samples_line {
constexpr int loadSamples = 100;
} // namespace load_samples_line

void MainWindow::loadSamples()
{
    ErrorTrap trap(reporter_, routineLocation(QStringLiteral("Form1"), QStringLiteral("PushButton5_Click")));
    trap.line(load_samples_line::loadSamples);
    samples_->load([this] { return itemTexts(); }, [this](const QString& path) { appendItem(path); });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Events of the list's viewport are settled entirely in this block and never reach the pointer
    // code at the end; listMouseMove resets the pointer for them.
    if (watched == documentList_->viewport()) {
        if (listDropEvent(event))
            return true;
        switch (event->type()) {
        case QEvent::MouseButtonPress: dragActive_ = true; break;
        case QEvent::MouseMove: listMouseMove(static_cast<QMouseEvent*>(event)); break;
        case QEvent::MouseButtonRelease:
            dragActive_ = false;
            // Undoes the drag cursor that startDrag may have set.
            documentList_->viewport()->setCursor(Qt::ArrowCursor);
            break;
        default: break;
        }
        if (event->type() == QEvent::MouseMove && dragActive_)
            return true; // the drag moves texts, not the selection
        return false;
    }
    // Enter presses the focused button, as on Windows and in dialogs (a
    // button outside a dialog answers only Space by itself).
    if (event->type() == QEvent::KeyPress) {
        auto* button = qobject_cast<QPushButton*>(watched);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // The key is consumed even when the button is disabled, so it goes no further.
            if (button->isEnabled())
                button->animateClick();
            return true;
        }
    }
    if (watched == documentList_ && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete)
            removeSelectedItem();
        // False lets the tree handle the key as well, so arrow keys keep working.
        return false;
    }
    if (event->type() == QEvent::Enter || event->type() == QEvent::HoverMove || event->type() == QEvent::MouseMove) {
        // A busy pointer must survive the mouse passing over controls.
        if (pointer_ == Pointer::Hourglass)
            return false;
        if (qobject_cast<QPushButton*>(watched))
            setPointer(Pointer::Custom);
        else
            setPointer(Pointer::Default);
    }
    return false;
}

} // namespace glintmark
