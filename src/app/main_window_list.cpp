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

void MainWindow::clearList()
{
    ErrorTrap trap(reporter_, routineLocation(QStringLiteral("Form1"), QStringLiteral("PushButton3_Click")));
    trap.line(100);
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

void MainWindow::addFiles()
{
    ErrorTrap trap(reporter_, routineLocation(QStringLiteral("Form1"), QStringLiteral("PushButton1_Click")));
    OpenFilesRequest request;
    trap.line(100);
    trap.line(102);
    request.flags = 0x280201;
    trap.line(104);
    request.title = QStringLiteral("Add File(s) - Use Ctrl & Shift to select multiple files");
    trap.line(106);
    request.filter = QStringLiteral("Publisher Documents (*.pub)|*.pub");
    trap.line(108);
    QString selection;
    auto shown = services_.dialogs.openFiles(request);
    // This one error is caught before the result reaches the trap, so the user is told about the
    // other button instead.
    if (!shown && shown.error().number == error_number::bufferTooSmall) {
        services_.dialogs.message(applicationTitle_,
                                  QStringLiteral("You've selected too many files to add.\r\rPlease try adding via the "
                                                 "\"Add All\" button."),
                                  MessageIcon::None, MessageButtons::Ok);
        return;
    }
    trap.assign(selection, std::move(shown));
    trap.line(110);
    if (selection.isEmpty())
        return;
    trap.line(112);
    // One chosen file comes back as a single full path. Several come back as the folder followed
    // by bare names, parted by null characters: folder, a.pub and b.pub make three parts and two
    // documents.
    const QStringList parts = selection.split(QChar(u'\0'));
    trap.line(114);
    if (parts.size() == 1) {
        trap.line(116);
        trap.line(118);
        appendItem(parts.first());
        return;
    }
    const QChar separator = separatorFor(parts.first());
    // Part 0 is the folder, so names start at 1.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        trap.line(128);
        const QString path = parts.first() + separator + parts.at(i);
        trap.line(130);
        trap.line(132);
        // A folder part that already ends in a separator, such as a drive's root, would otherwise
        // leave two in a row.
        appendItem(collapseSeparators(path));
    }
}

void MainWindow::appendFilesUnder(const QString& folder, const QString& pattern)
{
    for (const QString& path : scanner_->filesUnder(folder, pattern))
        appendItem(collapseSeparators(path));
}

void MainWindow::addAllFilesInFolder()
{
    ErrorTrap trap(reporter_, routineLocation(QStringLiteral("Form1"), QStringLiteral("PushButton4_Click")));
    trap.line(100);
    const QString answer = services_.dialogs.prompt(
        applicationTitle_,
        QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc "
                       "files, etc.)"),
        services_.settings.read(settings::extension, QStringLiteral("pub")));
    // Stored before the folder is asked for, so the extension is remembered even if the folder
    // dialog is then cancelled.
    if (!answer.isEmpty())
        services_.settings.write(settings::extension, answer);
    trap.line(102);
    if (answer.isEmpty())
        return;
    trap.line(104);
    const QString chosen = services_.dialogs.pickFolder(
        QStringLiteral("Please select folder:"), services_.settings.read(settings::lastScannedFolder, QString()));
    trap.line(106);
    if (chosen.isEmpty())
        return;
    trap.line(334);
    services_.settings.write(settings::lastScannedFolder, chosen);
    trap.line(108);
    // From here until the pointer is set back, removeSelectedItem and clearList refuse to act.
    // Every early return lies above this line, so none can leave the window looking busy.
    setPointer(Pointer::Hourglass);
    trap.line(110);
    QString folder = chosen;
    // Drops trailing separators of either kind but keeps at least one character: "/data//" becomes
    // "/data", while "/" stays whole.
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    trap.line(112);
    // An answer of "pub" searches for "*.pub", and "*" for "*.*".
    appendFilesUnder(folder, QStringLiteral("*.") + answer);
    trap.line(130);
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

void MainWindow::loadSamples()
{
    ErrorTrap trap(reporter_, routineLocation(QStringLiteral("Form1"), QStringLiteral("PushButton5_Click")));
    trap.line(100);
    // The samples reach the list only through these two callbacks, one reading its texts and one
    // adding a path.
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
