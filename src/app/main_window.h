#pragma once
// Form1: the program's one window. Its controls keep their names as object
// names; the handlers call the engine, which holds all the logic.

#include "extract/batch_run.h"
#include "extract/document_walk.h"
#include "extract/publisher_checks.h"
#include "filelist/folder_scanner.h"
#include "picture_files/picture_writer.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/error_report.h"
#include "platform/file_attributes.h"
#include "platform/settings_store.h"
#include "samples/sample_files.h"

#include <QWidget>
#include <memory>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QLayout;
class QRadioButton;
class QSlider;
class QTreeWidget;
class QTreeWidgetItem;

namespace glintmark {

struct WindowServices {
    Dialogs& dialogs;
    SettingsStore& settings;
    DesktopShell& shell;
    PublisherConnector& publisher;
    Clock& clock;
    EventLoop& loop;
    FileAttributes& attributes;
};

class MainWindow final : public QWidget, private OutputOptions, private DocumentList, private RunView {
    Q_OBJECT
public:
    explicit MainWindow(WindowServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // `Form_Load`: skin, pointers, samples, caption, options, Publisher check.
    void load();

    Pointer pointer() const { return pointer_; }
    void setPointer(Pointer pointer) override;
    QString applicationTitle() const { return applicationTitle_; }
    bool isRunning() const { return run_->isRunning(); }

    // The list's three operations the rest of the program uses.
    void appendItem(const QString& path);
    int itemCount() const;
    QStringList itemTexts() const;

    // Handlers, public so a test can drive them as a user would.
    void startExtracting();     // PushButton2_Click
    void addFiles();            // PushButton1_Click
    void addAllFilesInFolder(); // PushButton4_Click
    void clearList();           // PushButton3_Click
    void loadSamples();         // PushButton5_Click
    void chooseOutputFolder();  // PushButton6_Click
    void removeSelectedItem();  // Delete key and double-click
    void addDroppedPaths(const QStringList& paths);
    // Documents and folders named on the window's command line (what
    // Explorer's "Extract pictures with Glintmark" and a file manager pass),
    // taken as a drop of them is; relative paths from the current folder.
    void addPathsGiven(const QStringList& arguments);
    // Drag-and-drop of files onto the list; true when the event was one.
    bool listDropEvent(QEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Keeps the window at least as large as its controls need, so that none
    // covers another: the skin and the system's fonts can make them larger
    // than the window's normal size.
    void keepRoomForControls();

    // OutputOptions: the controls are the options.
    bool jpgSelected() const override;
    bool bmpSelected() const override;
    bool toChosenFolder() const override;
    bool besideDocument() const override;
    QString outputFolder() const override;
    int jpegQuality() const override;
    // DocumentList
    Result<int> count() const override;
    Result<QString> itemText(int position) const override;
    // RunView
    void setProgressValue(double value) override;
    void setProgressText(const QString& text) override;
    void showWorkingOn(int row) override;

    void buildControls();
    QLayout* buildListButtons();
    QWidget* buildFormatFrame();
    QWidget* buildQualityFrame();
    QWidget* buildSaveOptionFrame();
    QWidget* buildProgressBar();
    void connectControls();
    void setKeyboardOrder();
    void applySkin();
    void optionClicked();                         // Option3_Click / Option4_Click
    void outputFolderEdited(const QString& text); // Text1_Change
    void setOptionFromStore(QRadioButton* option, bool selected);
    void listMouseMove(QMouseEvent* event);
    void startDrag(QTreeWidgetItem* item);
    void scrollNear(int hoveredRow, int pointerY);
    void appendFilesUnder(const QString& folder, const QString& pattern);

    WindowServices services_;
    MessageBoxErrorReporter reporter_;
    QString applicationTitle_;
    Pointer pointer_ = Pointer::Default;
    QCursor handCursor_;
    bool haveHandCursor_ = false;

    // Drag reordering state.
    bool dragActive_ = false;
    int draggedRow_ = -1;

    QTreeWidget* documentList_ = nullptr;
    QPushButton* addFilesButton_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* clearListButton_ = nullptr;
    QPushButton* addFolderButton_ = nullptr;
    QPushButton* loadSamplesButton_ = nullptr;
    QPushButton* chooseFolderButton_ = nullptr;
    QRadioButton* bmpOption_ = nullptr;
    QRadioButton* jpgOption_ = nullptr;
    QRadioButton* toFolderOption_ = nullptr;
    QRadioButton* besideDocumentOption_ = nullptr;
    QButtonGroup* saveOptionGroup_ = nullptr;
    QGroupBox* qualityFrame_ = nullptr;
    QWidget* outputFolderRow_ = nullptr;
    QGroupBox* formatFrame_ = nullptr;
    QGroupBox* saveOptionFrame_ = nullptr;
    QLineEdit* outputFolderEdit_ = nullptr;
    QSlider* qualitySlider_ = nullptr;
    QProgressBar* progressBar_ = nullptr;

    std::unique_ptr<PictureWriter> writer_;
    std::unique_ptr<DocumentWalk> walk_;
    std::unique_ptr<PublisherChecks> checks_;
    std::unique_ptr<BatchRun> run_;
    std::unique_ptr<FolderScanner> scanner_;
    std::unique_ptr<SampleFiles> samples_;
};

} // namespace glintmark
