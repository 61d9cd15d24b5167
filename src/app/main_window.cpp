#include "main_window.h"

#include "application_title.h"

#include <QButtonGroup>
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

constexpr int clientWidth = 536;  // 8040 twips at 96 dpi
constexpr int clientHeight = 563; // 8445 twips

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleName(caption);
    button->setAutoDefault(false);
    button->setMinimumHeight(30);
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
    writer_ = std::make_unique<PictureWriter>(services_.clipboard, options, services_.clock, services_.loop);
    walk_ = std::make_unique<DocumentWalk>(services_.publisher, options, *writer_, reporter_, services_.loop);
    checks_ = std::make_unique<PublisherChecks>(services_.publisher, services_.dialogs, applicationTitle_);
    run_ = std::make_unique<BatchRun>(list, options, view, services_.dialogs, *checks_, *walk_, services_.loop,
                                      reporter_, applicationTitle_);
    scanner_ = std::make_unique<FolderScanner>(services_.attributes, services_.loop, reporter_);
    samples_ = std::make_unique<SampleFiles>(services_.settings, services_.shell, services_.dialogs, applicationTitle_);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls()
{
    QFont font(QStringLiteral("Arial"), 9);
    font.setBold(true);
    setFont(font);
    resize(clientWidth, clientHeight);
    setMinimumSize(clientWidth, clientHeight);
    setMouseTracking(true);
    setAcceptDrops(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    listView1_ = new QTreeWidget(this);
    listView1_->setObjectName(QStringLiteral("ListView1"));
    listView1_->setAccessibleName(QStringLiteral("Publisher File(s)"));
    listView1_->setToolTip(QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | line to "
                                          "right and out of window to reveal full names."));
    listView1_->setRootIsDecorated(false);
    listView1_->setUniformRowHeights(true);
    listView1_->setSelectionMode(QAbstractItemView::SingleSelection);
    listView1_->setDragDropMode(QAbstractItemView::NoDragDrop); // drags never leave the list
    listView1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    listView1_->header()->setStretchLastSection(false);
    listView1_->setHeaderHidden(true); // until start-up adds the column
    listView1_->setMinimumHeight(169); // 2535 twips
    listView1_->viewport()->setMouseTracking(true);
    listView1_->viewport()->installEventFilter(this);
    listView1_->installEventFilter(this);
    listView1_->setAcceptDrops(false);
    listView1_->viewport()->setAcceptDrops(false);
    layout->addWidget(listView1_, 1);

    auto* buttons = new QGridLayout();
    buttons->setSpacing(6);
    pushButton1_ = makeButton(this, "PushButton1", QStringLiteral("Add Publisher File(s)"));
    pushButton4_ = makeButton(this, "PushButton4", QStringLiteral("Add All Publisher Files In Folder"));
    pushButton3_ = makeButton(this, "PushButton3", QStringLiteral("Clear List"));
    pushButton5_ = makeButton(this, "PushButton5", QStringLiteral("Load Sample/Example Files"));
    buttons->addWidget(pushButton1_, 0, 0);
    buttons->addWidget(pushButton4_, 0, 1);
    buttons->addWidget(pushButton3_, 1, 0);
    buttons->addWidget(pushButton5_, 1, 1);
    layout->addLayout(buttons);

    frame3_ = makeFrame(this, "Frame3", QStringLiteral("Save As"));
    auto* formats = new QHBoxLayout(frame3_);
    option1_ = makeOption(frame3_, "Option1", QStringLiteral("BMP"));
    option2_ = makeOption(frame3_, "Option2", QStringLiteral("JPG"));
    option1_->setChecked(true);
    formats->addWidget(option1_);
    formats->addWidget(option2_);
    formats->addStretch();
    layout->addWidget(frame3_);

    frame1_ = makeFrame(this, "Frame1", QStringLiteral("JPG Image Quality"));
    auto* quality = new QHBoxLayout(frame1_);
    slider1_ = new QSlider(Qt::Horizontal, frame1_);
    slider1_->setObjectName(QStringLiteral("Slider1"));
    slider1_->setAccessibleName(QStringLiteral("JPG Image Quality"));
    slider1_->setRange(1, 100);
    slider1_->setSingleStep(1);
    slider1_->setPageStep(5);
    slider1_->setValue(85);
    slider1_->setTickPosition(QSlider::TicksBelow);
    slider1_->setTickInterval(10);
    slider1_->setToolTip(QString::number(slider1_->value()));
    quality->addWidget(slider1_);
    layout->addWidget(frame1_);

    frame5_ = makeFrame(this, "Frame5", QStringLiteral("Save Option"));
    auto* saveOptions = new QVBoxLayout(frame5_);
    option3_ = makeOption(frame5_, "Option3", QStringLiteral("Save results to this folder:"));
    option4_ = makeOption(frame5_, "Option4", QStringLiteral("Save results in folder of original file"));
    option3_->setChecked(true);
    saveOptionGroup_ = new QButtonGroup(this);
    saveOptionGroup_->addButton(option3_);
    saveOptionGroup_->addButton(option4_);
    frame2_ = new QWidget(frame5_);
    frame2_->setObjectName(QStringLiteral("Frame2"));
    frame2_->setMouseTracking(true);
    auto* folderRow = new QHBoxLayout(frame2_);
    folderRow->setContentsMargins(18, 0, 0, 0);
    text1_ = new QLineEdit(frame2_);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setAccessibleName(QStringLiteral("Output folder"));
    pushButton6_ = makeButton(frame2_, "PushButton6", QStringLiteral("..."));
    pushButton6_->setAccessibleName(QStringLiteral("Choose output folder"));
    pushButton6_->setFixedWidth(36);
    pushButton6_->setMinimumHeight(text1_->sizeHint().height());
    folderRow->addWidget(text1_, 1);
    folderRow->addWidget(pushButton6_);
    saveOptions->addWidget(option3_);
    saveOptions->addWidget(frame2_);
    saveOptions->addWidget(option4_);
    layout->addWidget(frame5_);

    progressBar1_ = new QProgressBar(this);
    progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar1_->setRange(0, 100);
    progressBar1_->setValue(0);
    progressBar1_->setTextVisible(true);
    progressBar1_->setAlignment(Qt::AlignCenter);
    setProgressText(QStringLiteral("Progress Bar"));
    layout->addWidget(progressBar1_);

    pushButton2_ = makeButton(this, "PushButton2", QStringLiteral("Start Extracting"));
    pushButton2_->setMinimumHeight(36);
    layout->addWidget(pushButton2_);

    installEventFilter(this); // the window's own background: the default pointer
    for (QWidget* hoverable : std::initializer_list<QWidget*>{pushButton1_, pushButton2_, pushButton3_, pushButton4_,
                                                              pushButton5_, pushButton6_, frame1_, frame2_, frame3_,
                                                              frame5_})
        hoverable->installEventFilter(this);

    connect(pushButton1_, &QPushButton::clicked, this, &MainWindow::addFiles);
    connect(pushButton2_, &QPushButton::clicked, this, &MainWindow::startExtracting);
    connect(pushButton3_, &QPushButton::clicked, this, &MainWindow::clearList);
    connect(pushButton4_, &QPushButton::clicked, this, &MainWindow::addAllFilesInFolder);
    connect(pushButton5_, &QPushButton::clicked, this, &MainWindow::loadSamples);
    connect(pushButton6_, &QPushButton::clicked, this, &MainWindow::chooseOutputFolder);
    connect(option3_, &QRadioButton::clicked, this, &MainWindow::optionClicked);
    connect(option4_, &QRadioButton::clicked, this, &MainWindow::optionClicked);
    connect(text1_, &QLineEdit::textChanged, this, &MainWindow::outputFolderEdited);
    connect(slider1_, &QSlider::valueChanged, this,
            [this](int value) { slider1_->setToolTip(QString::number(value)); });
    connect(listView1_, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item) { startDrag(item); });
    connect(listView1_, &QTreeWidget::itemDoubleClicked, this, [this] { removeSelectedItem(); });

    setTabOrder(listView1_, pushButton1_);
    setTabOrder(pushButton1_, pushButton4_);
    setTabOrder(pushButton4_, pushButton3_);
    setTabOrder(pushButton3_, pushButton5_);
    setTabOrder(pushButton5_, option1_);
    setTabOrder(option1_, option2_);
    setTabOrder(option2_, slider1_);
    setTabOrder(slider1_, option3_);
    setTabOrder(option3_, text1_);
    setTabOrder(text1_, pushButton6_);
    setTabOrder(pushButton6_, option4_);
    setTabOrder(option4_, pushButton2_);
}

// --- The options, read from the controls at the moment they are needed. ---

bool MainWindow::jpgSelected() const { return option2_->isChecked(); }
bool MainWindow::bmpSelected() const { return option1_->isChecked(); }
bool MainWindow::toChosenFolder() const { return option3_->isChecked(); }
bool MainWindow::besideDocument() const { return option4_->isChecked(); }
QString MainWindow::outputFolder() const { return text1_->text(); }
int MainWindow::jpegQuality() const { return slider1_->value(); }

// --- The list, as the run reads it. ---

Result<int> MainWindow::count() const { return itemCount(); }

Result<QString> MainWindow::itemText(int position) const
{
    if (position < 1 || position > listView1_->topLevelItemCount())
        return errors::subscriptOutOfRange();
    return listView1_->topLevelItem(position - 1)->text(0);
}

int MainWindow::itemCount() const { return listView1_->topLevelItemCount(); }

QStringList MainWindow::itemTexts() const
{
    QStringList texts;
    for (int i = 0; i < listView1_->topLevelItemCount(); ++i)
        texts.append(listView1_->topLevelItem(i)->text(0));
    return texts;
}

void MainWindow::appendItem(const QString& path)
{
    auto* item = new QTreeWidgetItem(QStringList{path});
    listView1_->addTopLevelItem(item);
}

// --- What a run shows. ---

void MainWindow::setPointer(Pointer pointer)
{
    pointer_ = pointer;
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
    progressBar1_->setValue(int(qBound(0.0, value, 100.0)));
}

void MainWindow::setProgressText(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%")); // the bar treats % as a placeholder
    progressBar1_->setFormat(escaped);
    progressBar1_->setAccessibleName(text);
}

void MainWindow::startExtracting()
{
    run_->start();
}

} // namespace glintmark
