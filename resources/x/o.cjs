/* Glintmark's skin: a Qt style sheet applied to the main window when this
   file is present beside the program. Delete it for the system look. */
QWidget#Form1 { background: #eef2f6; }
QGroupBox {
    border: 1px solid #b4c2d0; border-radius: 4px; margin-top: 10px; padding: 6px 6px 4px 6px;
    background: #f7f9fb;
}
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: #1f4e79; }
QPushButton {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #dfe7ef);
    border: 1px solid #8ea3b8; border-radius: 4px; padding: 4px 10px; color: #14293d;
}
QPushButton:hover { border-color: #1f4e79; background: #e9f2fb; }
QPushButton:pressed { background: #cddcec; }
QPushButton:focus { border: 2px solid #2f7bc0; }
QPushButton#PushButton2 { background: #1f4e79; color: white; border-color: #163a5a; font-size: 10pt; }
QPushButton#PushButton2:hover { background: #2a6499; }
/* A button that cannot be pressed looks it, as the text box beside it does. */
QPushButton:disabled { background: #eceff2; border-color: #c3ccd6; color: #8a96a3; }
QPushButton#PushButton2:disabled { background: #8fa7be; border-color: #8fa7be; color: #e6edf3; }
QTreeWidget { background: white; border: 1px solid #8ea3b8; alternate-background-color: #f3f6f9; }
QHeaderView::section { background: #dfe7ef; border: none; border-right: 1px solid #b4c2d0; padding: 3px 6px; }
QProgressBar { border: 1px solid #8ea3b8; border-radius: 4px; background: white; text-align: center; height: 20px; }
QProgressBar::chunk { background: #7fb3e0; border-radius: 3px; }
QLineEdit { border: 1px solid #8ea3b8; border-radius: 3px; padding: 2px 4px; background: white; }
QLineEdit:disabled { background: #eceff2; color: #8a96a3; }
