#include "presentation/theme.h"

namespace theme {

// Colours are lower case so that the themes' colour maps find them. The arrow
// images are named after their colour, so the maps pick each theme's arrows.
const char STYLESHEET[] = R"css(
QWidget {
    background: #202020;
    color: #eeeeea;
    font-family: Consolas, monospace;
}
QMainWindow {
    background: #181818;
}
#sidebar {
    background: #1b1b1b;
    border: none;
}
#brand {
    background: transparent;
    font-size: 15px;
    font-weight: 700;
}
#viewButton {
    border: none;
    color: #888;
    padding: 3px 5px;
}
#viewButton:checked {
    color: #ffffff;
    background: #343434;
}
QLineEdit, QTextEdit, QPlainTextEdit {
    background: transparent;
    border: none;
    color: #f1f1ed;
    selection-background-color: #555;
    selection-color: #ffffff;
}
#search {
    border: 1px solid #7a7a7a;
    border-radius: 3px;
    padding: 8px 10px;
}
#title {
    font-size: 22px;
    font-weight: 700;
    padding: 0;
}
#tags {
    background: transparent;
    border: none;
}
#tagEntry {
    color: #ddd;
    padding: 4px 0;
    min-width: 100px;
}
#title[readOnly="true"], #tagEntry[readOnly="true"], QPlainTextEdit[readOnly="true"] {
    color: #9a9a9a;
}
#preview {
    background: #242424;
    border: 1px solid #444;
    border-radius: 3px;
    padding: 14px;
}
QListWidget {
    background: transparent;
    border: none;
    outline: none;
}
QListWidget::item {
    padding: 8px 7px;
    border-radius: 3px;
}
QListWidget::item:selected {
    background: #373737;
    color: #ffffff;
}
NoteListView {
    background: transparent;
    border: none;
    outline: none;
}
NoteListView::item {
    padding: 7px 6px;
    border: 1px solid transparent;
    border-radius: 3px;
}
NoteListView::item:selected {
    background: #373737;
    color: #ffffff;
}
NoteListView::item:focus {
    border-color: #aaa;
}
QPushButton {
    background: transparent;
    border: 1px solid #555;
    border-radius: 3px;
    padding: 5px 9px;
}
QPushButton:hover {
    border-color: #aaa;
    background: #2c2c2c;
}
QPushButton:disabled {
    border-color: #444;
    background: transparent;
    color: #9a9a9a;
}
QDialogButtonBox {
    dialogbuttonbox-buttons-have-icons: 0;
}
QMessageBox#destructiveDialog {
    background: #5f1118;
}
QMessageBox#destructiveDialog QLabel, QMessageBox#destructiveDialog QWidget {
    background: transparent;
    color: #fff7f7;
}
QMessageBox#destructiveDialog QPushButton {
    min-width: 72px;
    background: #741821;
    color: #fff7f7;
    border: 1px solid #f3a6ad;
}
QMessageBox#destructiveDialog QPushButton:hover {
    background: #8f1d28;
}
QMessageBox#destructiveDialog QPushButton#deleteConfirmButton {
    background: #dc2637;
    border-color: #ffb4bc;
    font-weight: 700;
}
QMessageBox#destructiveDialog QPushButton#deleteConfirmButton:hover {
    background: #c42133;
}
QToolButton#noteActionsButton {
    background: transparent;
    border: 1px solid #555;
    border-radius: 3px;
    padding: 2px 0 4px 0;
    font-size: 16px;
}
QToolButton#noteActionsButton:hover {
    border-color: #aaa;
    background: #2c2c2c;
}
QToolButton#noteActionsButton::menu-indicator {
    image: none;
    width: 0;
}
QMenu {
    background: #2c2c2c;
    border: 1px solid #555;
    padding: 4px;
}
QMenu::item {
    padding: 6px 24px 6px 10px;
}
QMenu::item:selected {
    background: #373737;
}
QMenu::item:disabled {
    color: #9a9a9a;
}
QMenuBar::item {
    background: transparent;
    padding: 3px 8px;
}
QMenuBar::item:selected, QMenuBar::item:pressed {
    background: #373737;
    color: #ffffff;
}
QFrame[tagPill="true"] {
    background: #3a3a3a;
    border: 1px solid #5b5b5b;
    border-radius: 9px;
}
QPushButton[tagName="true"] {
    border: none;
    color: #efefeb;
    padding: 2px 7px;
}
QPushButton[tagName="true"]:hover {
    color: #ffffff;
    background: transparent;
}
#tagsMore, #tagsFewer {
    background: transparent;
    border: 1px solid transparent;
    border-radius: 9px;
    color: #888;
    padding: 2px 7px;
}
#tagsMore:hover, #tagsMore:focus, #tagsFewer:hover, #tagsFewer:focus {
    border: 1px solid #5b5b5b;
    color: #ffffff;
}
#tagsExpanded, #tagsExpandedChips {
    background: transparent;
    border: none;
}
#status {
    color: #8a8a8a;
    font-size: 11px;
}
#noticeBar {
    background: #343434;
    border: 1px solid #555;
    border-radius: 4px;
}
#noticeBar QLabel, #noticeBar QToolButton {
    background: transparent;
}
#noticeClose {
    border: none;
    color: #8a8a8a;
}
#noticeClose:hover {
    color: #ffffff;
}
#noteFooter {
    background: transparent;
    border-top: 1px solid #444;
}
#backlinksPanel {
    background: transparent;
    border: none;
}
#backlinksScroll {
    background: transparent;
    border: none;
}
#backlinksScroll > QWidget > QWidget {
    background: transparent;
}
#backlinksToggle {
    background: transparent;
    border: none;
    color: #888;
    padding: 0;
    text-align: left;
    font-size: 11px;
}
#backlinksToggle:hover {
    color: #eeeeea;
    background: transparent;
}
QPushButton[backlinkTitle="true"] {
    background: transparent;
    border: none;
    color: #eeeeea;
    padding: 3px 0 1px 0;
    text-align: left;
    font-weight: 700;
}
QPushButton[backlinkTitle="true"]:hover {
    color: #aaa;
    background: transparent;
}
QLabel[backlinkExcerpt="true"] {
    color: #888;
    padding: 0 0 5px 0;
}
#settingsSidebar {
    background: #1b1b1b;
    border: none;
}
#settingsSearch {
    border: 1px solid #7a7a7a;
    border-radius: 4px;
    padding: 7px 9px;
}
#settingsCategories::item {
    padding: 9px 10px 9px 7px;
    border-left: 3px solid transparent;
}
#settingsCategories::item:selected {
    background: #373737;
    border-left: 3px solid #3f7ad6;
}
#settingsHeading {
    font-size: 20px;
    font-weight: 700;
}
#settingsHint {
    color: #888;
}
#historyTimeline {
    background: #1b1b1b;
    border-right: 1px solid #444;
    padding: 10px 8px;
}
#historyDiff {
    border: none;
}
QComboBox, QKeySequenceEdit, QSpinBox {
    background: #2c2c2c;
    border: 1px solid #7a7a7a;
    border-radius: 4px;
    padding: 6px 8px;
    selection-background-color: #555;
    selection-color: #ffffff;
}
QComboBox:disabled, QKeySequenceEdit:disabled, QSpinBox:disabled {
    border-color: #444;
    color: #9a9a9a;
}
QComboBox {
    padding-right: 26px;
}
QComboBox::drop-down {
    subcontrol-origin: padding;
    subcontrol-position: top right;
    width: 24px;
    background: transparent;
    border: none;
}
QComboBox::down-arrow {
    image: url(":/arrows/down-#eeeeea.png");
    width: 8px;
    height: 8px;
}
QComboBox::down-arrow:disabled {
    image: url(":/arrows/down-#9a9a9a.png");
}
QFileDialog QLineEdit {
    background: #2c2c2c;
    border: 1px solid #7a7a7a;
    border-radius: 4px;
    padding: 4px 6px;
}
QFileDialog QLineEdit:disabled {
    border-color: #444;
    color: #9a9a9a;
}
#settingsComboPopup {
    background: #2c2c2c;
    border: none;
    border-radius: 4px;
}
#settingsComboList {
    background: #2c2c2c;
    color: #eeeeea;
    border: none;
    outline: none;
    padding: 2px;
    selection-background-color: #373737;
    selection-color: #eeeeea;
}
QKeySequenceEdit#shortcutEdit {
    background: transparent;
    border-color: transparent;
}
QKeySequenceEdit#shortcutEdit:hover, QKeySequenceEdit#shortcutEdit:focus {
    background: #373737;
    border-color: #777;
}
QSpinBox {
    padding-right: 24px;
}
QSpinBox::up-button, QSpinBox::down-button {
    subcontrol-origin: border;
    width: 20px;
    background: transparent;
    border: none;
}
QSpinBox::up-button {
    subcontrol-position: top right;
}
QSpinBox::down-button {
    subcontrol-position: bottom right;
}
QSpinBox::up-arrow, QSpinBox::down-arrow {
    width: 7px;
    height: 7px;
}
QSpinBox::up-arrow {
    image: url(":/arrows/up-#eeeeea.png");
}
QSpinBox::down-arrow {
    image: url(":/arrows/down-#eeeeea.png");
}
QSpinBox::up-arrow:disabled, QSpinBox::up-arrow:off {
    image: url(":/arrows/up-#9a9a9a.png");
}
QSpinBox::down-arrow:disabled, QSpinBox::down-arrow:off {
    image: url(":/arrows/down-#9a9a9a.png");
}
#tagCompletionPopup {
    background: #2c2c2c;
    color: #eeeeea;
    border: 1px solid #555;
    outline: none;
    selection-background-color: #373737;
    selection-color: #ffffff;
}
QSplitter::handle {
    width: 5px;
    background: transparent;
}
QScrollBar:vertical {
    background: transparent;
    width: 10px;
    margin: 0;
    border: none;
}
QScrollBar:horizontal {
    background: transparent;
    height: 10px;
    margin: 0;
    border: none;
}
QScrollBar::handle {
    background: #555;
    border: none;
    border-radius: 4px;
    min-height: 24px;
    min-width: 24px;
}
QScrollBar::handle:hover {
    background: #777;
}
QScrollBar::add-line, QScrollBar::sub-line {
    width: 0;
    height: 0;
    border: none;
    background: transparent;
}
QScrollBar::add-page, QScrollBar::sub-page {
    background: transparent;
    border: none;
}
)css";

} // namespace theme
