#include "support/featurefixture.h"

#include "app/notelistview.h"

#include <QSettings>

void FeatureDialogs::reset()
{
    shown.clear();
    answer = QMessageBox::Cancel;
    file_name.clear();
    folder.clear();
    file_requests = 0;
    suggested_name.clear();
    start_folder.clear();
    questions.clear();
    warnings.clear();
    informations.clear();
    modal = nullptr;
    modal_runs = 0;
}

QMessageBox::StandardButton FeatureDialogs::question(QWidget *parent, const QString &title,
                                                     const QString &text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton default_button)
{
    questions << text;
    return ScriptedDialogs::question(parent, title, text, buttons, default_button);
}

void FeatureDialogs::information(QWidget *, const QString &, const QString &text)
{
    informations << text;
}

void FeatureDialogs::warning(QWidget *, const QString &, const QString &text)
{
    warnings << text;
}

QString FeatureDialogs::save_file_name(QWidget *, const QString &, const QString &directory,
                                       const QString &)
{
    ++file_requests;
    suggested_name = directory;
    return file_name;
}

QString FeatureDialogs::existing_directory(QWidget *, const QString &, const QString &directory)
{
    ++file_requests;
    start_folder = directory;
    return folder;
}

int FeatureDialogs::exec_dialog(QDialog &dialog)
{
    ++modal_runs;
    return modal ? modal(dialog) : int(QDialog::Rejected);
}

std::unique_ptr<MainWindow> window_with_open_note(const QString &db_path, qint64 note_id)
{
    QSettings().setValue(QStringLiteral("notes/last_active_id"), note_id);
    auto window = std::make_unique<MainWindow>(std::make_unique<NoteRepository>(db_path));
    if (window->current_note_id() != note_id)
        qFatal("the start-up note is not the one asked for");
    return window;
}

void select_listed_note(MainWindow &window, qint64 note_id)
{
    for (int row = 0; row < window.note_list()->count(); ++row) {
        if (window.note_list()->note_id(row) == note_id)
            window.note_list()->setCurrentRow(row);
    }
}

QList<qint64> listed_ids(const MainWindow &window)
{
    QList<qint64> ids;
    for (int row = 0; row < window.note_list()->count(); ++row)
        ids << window.note_list()->note_id(row);
    return ids;
}
