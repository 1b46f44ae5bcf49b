#pragma once

#include <QDialog>

// The settings dialog with its category pages. It never writes settings:
// the main window reads its values after Save and handles its requests.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // theme: the current theme name, which the dialog's switches paint in.
    explicit SettingsDialog(const QString &theme, QWidget *parent = nullptr);

    // Names the theme the switches paint in and repaints them; the style
    // sheet is the main window's to set.
    void set_theme_name(const QString &name);

signals:
    void open_data_folder_requested();
    void change_data_folder_requested();
    void reset_data_folder_requested();
    void markdown_backup_requested();
};
