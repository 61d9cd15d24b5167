#include "main_window.h"

#include "application_title.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace glintmark {

namespace {

// A twip is 1/1440 inch, so at 96 dpi a pixel is 15 twips: 8040 / 15 = 536 and 8445 / 15 = 563.
constexpr int clientWidth = 536;  // 8040 twips at 96 dpi
constexpr int clientHeight = 563; // 8445 twips

// The caption doubles as the accessible name; a caller whose caption says little when read aloud,
// such as "...", must replace it afterwards. The parent owns the button.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleName(caption);
    button->setAutoDefault(false);
    button->setMinimumHeight(30);
    // Has Qt repaint the button when the pointer enters or leaves it, so that a style can show the
    // hover state.
    button->setAttribute(Qt::WA_Hover);
    return button;
}

QRadioButton* makeOption(QWidget* parent, const char* name, const QString& caption)
{
    auto* option = new QRadioButton(caption, parent);
    option->setObjectName(QLatin1String(name));
    option->setAccessibleName(caption);
    return option;
}

// Mouse tracking is on because the window filters the frames' events: without it a frame gets move
// events only while a button is held down.
QGroupBox* makeFrame(QWidget* parent, const char* name, const QString& caption)
{
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(QLatin1String(name));
    frame->setAccessibleName(caption);
    frame->setMouseTracking(true);
    return frame;
}

} // namespace

MainWindow::MainWindow(WindowServices services, QWidget* parent)
    : QWidget(parent), services_(services), reporter_(services.dialogs), applicationTitle_(programTitle)
{
    setObjectName(QStringLiteral("Form1"));
    buildControls();
    const OutputOptions& options = *this;
    const DocumentList& list = *this;
    RunView& view = *this;
    writer_ = std::make_unique<PictureWriter>(options, services_.loop);
    walk_ = std::make_unique<DocumentWalk>(services_.publisher, options, *writer_, reporter_, services_.loop);
    checks_ = std::make_unique<PublisherChecks>(services_.publisher, services_.dialogs, applicationTitle_);
    run_ = std::make_unique<BatchRun>(list, options, view, services_.dialogs, *checks_, *walk_, services_.loop,
                                      reporter_, applicationTitle_);
    scanner_ = std::make_unique<FolderScanner>(services_.attributes, services_.loop, reporter_);
    samples_ = std::make_unique<SampleFiles>(services_.settings, services_.shell, services_.dialogs, applicationTitle_);
}

MainWindow::~MainWindow() = default;

// The base class handles the event first, so that the layout and the font are up to date when the
// needed size is worked out. Its answer is returned unchanged.
bool MainWindow::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Polish
        || event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        keepRoomForControls();
    return handled;
}

// Raises the minimum size when a larger font or another style makes the controls need more room,
// so that none is cut off.
void MainWindow::keepRoomForControls()
{
    // A font change can arrive while buildControls sets the font, before it has made the layout.
    if (!layout())
        return;
    // The larger value of each side counts: a layout that needs 600 x 500 gives 600 x 563.
    const QSize needed = layout()->totalMinimumSize().expandedTo(QSize(clientWidth, clientHeight));
    // Set only when it differs, because a new size limit can itself bring further layout events
    // and lead back here.
    if (minimumSize() != needed)
        setMinimumSize(needed);
    // Only ever grows the window; a size the user has enlarged stays as it is.
    if (width() < needed.width() || height() < needed.height())
        resize(size().expandedTo(needed));
}

// Creates the controls from top to bottom, which is also the order in the layout. Starting values
// are set along the way and signals connected only afterwards, so that setting up does not run the
// handlers.
void MainWindow::buildControls()
{
    // Child widgets inherit this font, so it is set once here and not on each control.
    QFont font(QStringLiteral("Arial"), 9);
    font.setBold(true);
    setFont(font);
    resize(clientWidth, clientHeight);
    setMinimumSize(clientWidth, clientHeight);
    setMouseTracking(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    documentList_ = new QTreeWidget(this);
    documentList_->setObjectName(QStringLiteral("ListView1"));
    documentList_->setAccessibleName(QStringLiteral("Publisher File(s)"));
    // What the tooltip says, for those who cannot hover.
    documentList_->setAccessibleDescription(
        QStringLiteral("The documents to extract pictures from. Drag and drop files here. Double-click an item or "
                       "press Delete to remove it."));
    documentList_->setToolTip(QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | line to "
                                             "right and out of window to reveal full names."));
    documentList_->setRootIsDecorated(false);
    // Lets the tree measure one row and use that height for the rest, which keeps long lists
    // quick. It holds as long as each row is a single line of text in the same font.
    documentList_->setUniformRowHeights(true);
    documentList_->setSelectionMode(QAbstractItemView::SingleSelection);
    documentList_->setDragDropMode(QAbstractItemView::NoDragDrop); // drags never leave the list
    documentList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The one column fills the list; a path too long for it loses its
    // middle, never its file name.
    documentList_->header()->setStretchLastSection(true);
    documentList_->setTextElideMode(Qt::ElideMiddle);
    documentList_->setHeaderHidden(true); // until start-up adds the column
    documentList_->setMinimumHeight(169); // 2535 twips
    documentList_->viewport()->setMouseTracking(true);
    // Two filters are needed: mouse and drop events go to the viewport, while key presses such as
    // Delete go to the list itself.
    documentList_->viewport()->installEventFilter(this);
    documentList_->installEventFilter(this);
    documentList_->setAcceptDrops(false);
    documentList_->viewport()->setAcceptDrops(true); // files are dropped on the list, nowhere else
    // The stretch of 1 gives the list the extra height when the window grows; the rows below keep
    // theirs.
    layout->addWidget(documentList_, 1);
    layout->addLayout(buildListButtons());
    layout->addWidget(buildFormatFrame());
    layout->addWidget(buildQualityFrame());
    layout->addWidget(buildSaveOptionFrame());
    layout->addWidget(buildProgressBar());

    startButton_ = makeButton(this, "PushButton2", QStringLiteral("Start Extracting"));
    startButton_->setMinimumHeight(36);
    layout->addWidget(startButton_);
    // Needs all controls to exist, so it follows the last of them. Checking the folder option
    // above therefore did not call optionClicked.
    connectControls();
    setKeyboardOrder();
}

// The grid is returned without a parent; adding it to the window's layout hands over its
// ownership. The buttons already belong to the window.
QLayout* MainWindow::buildListButtons()
{
    auto* buttons = new QGridLayout();
    buttons->setSpacing(6);
    addFilesButton_ = makeButton(this, "PushButton1", QStringLiteral("Add Publisher File(s)"));
    addFolderButton_ = makeButton(this, "PushButton4", QStringLiteral("Add All Publisher Files In Folder"));
    clearListButton_ = makeButton(this, "PushButton3", QStringLiteral("Clear List"));
    loadSamplesButton_ = makeButton(this, "PushButton5", QStringLiteral("Load Sample/Example Files"));
    buttons->addWidget(addFilesButton_, 0, 0);
    buttons->addWidget(addFolderButton_, 0, 1);
    buttons->addWidget(clearListButton_, 1, 0);
    buttons->addWidget(loadSamplesButton_, 1, 1);
    return buttons;
}

// The two options exclude each other because radio buttons with the same parent do so by default;
// both must stay children of this frame.
QWidget* MainWindow::buildFormatFrame()
{
    formatFrame_ = makeFrame(this, "Frame3", QStringLiteral("Save As"));
    auto* formats = new QHBoxLayout(formatFrame_);
    bmpOption_ = makeOption(formatFrame_, "Option1", QStringLiteral("BMP"));
    jpgOption_ = makeOption(formatFrame_, "Option2", QStringLiteral("JPG"));
    bmpOption_->setChecked(true);
    formats->addWidget(bmpOption_);
    formats->addWidget(jpgOption_);
    formats->addStretch();
    return formatFrame_;
}

QWidget* MainWindow::buildQualityFrame()
{
    qualityFrame_ = makeFrame(this, "Frame1", QStringLiteral("JPG Image Quality"));
    auto* quality = new QHBoxLayout(qualityFrame_);
    qualitySlider_ = new QSlider(Qt::Horizontal, qualityFrame_);
    qualitySlider_->setObjectName(QStringLiteral("Slider1"));
    qualitySlider_->setAccessibleName(QStringLiteral("JPG Image Quality"));
    qualitySlider_->setRange(1, 100);
    qualitySlider_->setSingleStep(1);
    qualitySlider_->setPageStep(5);
    qualitySlider_->setValue(85);
    qualitySlider_->setTickPosition(QSlider::TicksBelow);
    qualitySlider_->setTickInterval(10);
    // The first tooltip is set by hand: the connection that keeps it current is made later and
    // acts only on changes.
    qualitySlider_->setToolTip(QString::number(qualitySlider_->value()));
    quality->addWidget(qualitySlider_);
    return qualityFrame_;
}

QWidget* MainWindow::buildSaveOptionFrame()
{
    saveOptionFrame_ = makeFrame(this, "Frame5", QStringLiteral("Save Option"));
    auto* saveOptions = new QVBoxLayout(saveOptionFrame_);
    toFolderOption_ = makeOption(saveOptionFrame_, "Option3", QStringLiteral("Save results to this folder:"));
    besideDocumentOption_
        = makeOption(saveOptionFrame_, "Option4", QStringLiteral("Save results in folder of original file"));
    toFolderOption_->setChecked(true);
    // Makes the pair exclusive explicitly: checking one unchecks the other, so each switch raises
    // toggled on both buttons.
    saveOptionGroup_ = new QButtonGroup(this);
    saveOptionGroup_->addButton(toFolderOption_);
    saveOptionGroup_->addButton(besideDocumentOption_);
    outputFolderRow_ = new QWidget(saveOptionFrame_);
    outputFolderRow_->setObjectName(QStringLiteral("Frame2"));
    // A name of its own: without one, screen readers announce the frame's
    // "Save Option" a second time for it.
    outputFolderRow_->setAccessibleName(QStringLiteral("Folder to save results to"));
    outputFolderRow_->setMouseTracking(true);
    auto* folderRow = new QHBoxLayout(outputFolderRow_);
    // The left margin of 18 pixels sets the folder row in beneath the option it belongs to.
    folderRow->setContentsMargins(18, 0, 0, 0);
    outputFolderEdit_ = new QLineEdit(outputFolderRow_);
    outputFolderEdit_->setObjectName(QStringLiteral("Text1"));
    outputFolderEdit_->setAccessibleName(QStringLiteral("Output folder"));
    // Files dropped are for the list: a drag that also carries text would
    // otherwise write the dropped paths into the folder, and the stored setting.
    outputFolderEdit_->setAcceptDrops(false);
    chooseFolderButton_ = makeButton(outputFolderRow_, "PushButton6", QStringLiteral("..."));
    chooseFolderButton_->setAccessibleName(QStringLiteral("Choose output folder"));
    chooseFolderButton_->setFixedWidth(36);
    // Replaces the minimum of 30 from makeButton, so that the button is no taller than the edit
    // beside it requires.
    chooseFolderButton_->setMinimumHeight(outputFolderEdit_->sizeHint().height());
    folderRow->addWidget(outputFolderEdit_, 1);
    folderRow->addWidget(chooseFolderButton_);
    saveOptions->addWidget(toFolderOption_);
    saveOptions->addWidget(outputFolderRow_);
    saveOptions->addWidget(besideDocumentOption_);
    return saveOptionFrame_;
}

QWidget* MainWindow::buildProgressBar()
{
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("ProgressBar1"));
    // setProgressValue bounds its values to this same range; change the two together.
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(true);
    progressBar_->setAlignment(Qt::AlignCenter);
    setProgressText(QStringLiteral("Progress Bar"));
    return progressBar_;
}

void MainWindow::connectControls()
{
    installEventFilter(this); // the window's own background: the default pointer
    for (QWidget* hoverable : std::initializer_list<QWidget*>{
             addFilesButton_, startButton_, clearListButton_, addFolderButton_, loadSamplesButton_, chooseFolderButton_,
             qualityFrame_, outputFolderRow_, formatFrame_, saveOptionFrame_})
        hoverable->installEventFilter(this);

    connect(addFilesButton_, &QPushButton::clicked, this, &MainWindow::addFiles);
    connect(startButton_, &QPushButton::clicked, this, &MainWindow::startExtracting);
    connect(clearListButton_, &QPushButton::clicked, this, &MainWindow::clearList);
    connect(addFolderButton_, &QPushButton::clicked, this, &MainWindow::addAllFilesInFolder);
    connect(loadSamplesButton_, &QPushButton::clicked, this, &MainWindow::loadSamples);
    connect(chooseFolderButton_, &QPushButton::clicked, this, &MainWindow::chooseOutputFolder);
    // An option acts whenever it becomes selected, by mouse, keyboard, screen
    // reader or code, as Visual Basic raises Click.
    for (QRadioButton* option : {toFolderOption_, besideDocumentOption_})
        connect(option, &QRadioButton::toggled, this, [this](bool selected) {
            // A switch raises toggled twice, with false for the old option and true for the new;
            // acting on true alone runs optionClicked once.
            if (selected)
                optionClicked();
        });
    // textChanged also fires when code sets the text, not only when the user types, so
    // outputFolderEdited must cope with both.
    connect(outputFolderEdit_, &QLineEdit::textChanged, this, &MainWindow::outputFolderEdited);
    connect(qualitySlider_, &QSlider::valueChanged, this,
            [this](int value) { qualitySlider_->setToolTip(QString::number(value)); });
    connect(documentList_, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item) { startDrag(item); });
    // Needs no item from the signal: the press that begins the double-click has already selected
    // the row.
    connect(documentList_, &QTreeWidget::itemDoubleClicked, this, [this] { removeSelectedItem(); });
}

// Each call places its second control right after its first, so the calls form a chain and must
// stay in this order. A new control goes in by splitting one link into two.
void MainWindow::setKeyboardOrder()
{
    setTabOrder(documentList_, addFilesButton_);
    setTabOrder(addFilesButton_, addFolderButton_);
    setTabOrder(addFolderButton_, clearListButton_);
    setTabOrder(clearListButton_, loadSamplesButton_);
    setTabOrder(loadSamplesButton_, bmpOption_);
    setTabOrder(bmpOption_, jpgOption_);
    setTabOrder(jpgOption_, qualitySlider_);
    setTabOrder(qualitySlider_, toFolderOption_);
    setTabOrder(toFolderOption_, outputFolderEdit_);
    setTabOrder(outputFolderEdit_, chooseFolderButton_);
    setTabOrder(chooseFolderButton_, besideDocumentOption_);
    setTabOrder(besideDocumentOption_, startButton_);
}

// --- The options, read from the controls at the moment they are needed. ---

bool MainWindow::jpgSelected() const
{
    return jpgOption_->isChecked();
}
bool MainWindow::bmpSelected() const
{
    return bmpOption_->isChecked();
}
bool MainWindow::toChosenFolder() const
{
    return toFolderOption_->isChecked();
}
bool MainWindow::besideDocument() const
{
    return besideDocumentOption_->isChecked();
}
QString MainWindow::outputFolder() const
{
    // The text as it stands in the edit: not trimmed, not checked, and possibly empty.
    return outputFolderEdit_->text();
}
int MainWindow::jpegQuality() const
{
    return qualitySlider_->value();
}

// --- The list, as the run reads it. ---

Result<int> MainWindow::count() const
{
    // The run's interface allows for a list that fails to answer; this one always can, so the
    // plain count is wrapped as a success.
    return itemCount();
}

// Positions run from 1 to the count. With three rows, 1 reads row 0 of the tree and 3 reads row 2,
// while 0 and 4 give the subscript error.
Result<QString> MainWindow::itemText(int position) const
{
    if (position < 1 || position > documentList_->topLevelItemCount())
        return errors::subscriptOutOfRange();
    return documentList_->topLevelItem(position - 1)->text(0);
}

int MainWindow::itemCount() const
{
    return documentList_->topLevelItemCount();
}

// A copy of the paths in list order, which later changes to the list do not touch.
QStringList MainWindow::itemTexts() const
{
    QStringList texts;
    for (int i = 0; i < documentList_->topLevelItemCount(); ++i)
        texts.append(documentList_->topLevelItem(i)->text(0));
    return texts;
}

void MainWindow::appendItem(const QString& path)
{
    // The tree takes ownership of the item when it is added. Duplicates are not looked for here; a
    // path given twice becomes two rows.
    auto* item = new QTreeWidgetItem(QStringList{path});
    documentList_->addTopLevelItem(item);
}

// --- What a run shows. ---

void MainWindow::setPointer(Pointer pointer)
{
    // Remembered as asked for, even where the cursor shown differs, as with Custom when there is
    // no hand cursor.
    pointer_ = pointer;
    // Set on the window, so controls without a cursor of their own show it too.
    switch (pointer) {
    case Pointer::Hourglass: setCursor(Qt::WaitCursor); break;
    case Pointer::Arrow: setCursor(Qt::ArrowCursor); break;
    case Pointer::Custom:
        if (haveHandCursor_)
            setCursor(handCursor_);
        else
            unsetCursor(); // the custom pointer has no picture of its own
        break;
    case Pointer::Default: unsetCursor(); break;
    }
}

void MainWindow::setProgressValue(double value)
{
    // The bar ignores values outside its range, so they are bounded first: 120 shows 100 and -3
    // shows 0. The conversion cuts fractions, so 99.9 shows 99.
    progressBar_->setValue(int(qBound(0.0, value, 100.0)));
}

void MainWindow::showWorkingOn(int row)
{
    // row counts from 1, as in itemText. The tree gives null for a row that does not exist, and
    // the call then leaves the selection alone.
    QTreeWidgetItem* item = documentList_->topLevelItem(row - 1);
    if (!item)
        return;
    documentList_->setCurrentItem(item);
    documentList_->scrollToItem(item);
}

void MainWindow::setProgressText(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%")); // the bar treats % as a placeholder
    progressBar_->setFormat(escaped);
    // Screen readers get the text as it was passed in, without the doubled signs meant for the
    // bar.
    progressBar_->setAccessibleName(text);
}

void MainWindow::startExtracting()
{
    // The button is connected before run_ exists; that works because run_ is looked up only when a
    // click arrives, after the constructor has finished.
    run_->start();
}

} // namespace glintmark
