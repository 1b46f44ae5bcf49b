// MainWindow: the revision history of the open note, and deletion.

#include "app/mainwindow.h"
#include "app/notelistview.h"
#include "app/noteactions.h"
#include "presentation/dialogs.h"

#include "history/historydialog.h"
#include "presentation/theme.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

#include <memory>

void MainWindow::open_history()
{
    const std::optional<Note> open = _saved_open_note();
    if (!open)
        return;
    const Note &note = *open;
    const QList<NoteRevision> revisions = _repository->revisions(note.id());
    HistoryDialog dialog(note, revisions, this);
    dialog.setStyleSheet(theme::stylesheet_for_theme(_preferences.theme_name));
    if (dialogs().exec_dialog(dialog) != QDialog::Accepted || !dialog.selected_revision_id)
        return;
    const Note restored = _repository->restore_revision(*dialog.selected_revision_id);
    _tag_cache.change(note.tags(), restored.tags());
    load_note(restored.id());
    refresh_notes(restored.id());
}

void MainWindow::delete_current()
{
    if (!current_note_id())
        return;
    if (_preferences.confirm_deletion) {
        const std::unique_ptr<QMessageBox> prompt(_delete_confirmation_dialog());
        if (dialogs().exec_dialog(*prompt) != QMessageBox::Yes)
            return;
    }
    const QString deleted_tags = _repository->get(*current_note_id()).tags();
    _repository->delete_note(*current_note_id());
    _tag_cache.change(deleted_tags, QString());
    close_note();
    refresh_notes();
    if (_note_list->count() > 0)
        _note_list->setCurrentRow(0);
    else
        new_note();
}

QMessageBox *MainWindow::_delete_confirmation_dialog()
{
    auto *box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("destructiveDialog"));
    box->setWindowTitle(i18n::tr(QStringLiteral("action.delete")));
    box->setText(
        i18n::tr(QStringLiteral("dialog.delete_named_note"),
                 {{QStringLiteral("title"),
                   prompt_title(_title_edit->text(), i18n::tr(QStringLiteral("note.untitled")))}}));
    box->setTextFormat(Qt::PlainText);
    box->setIcon(QMessageBox::Warning);
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    if (QAbstractButton *no = box->button(QMessageBox::No)) {
        no->setObjectName(QStringLiteral("cancelDeleteButton"));
        no->setText(i18n::tr(QStringLiteral("common.cancel")));
        box->setDefaultButton(QMessageBox::No);
    }
    if (QAbstractButton *yes = box->button(QMessageBox::Yes)) {
        yes->setObjectName(QStringLiteral("deleteConfirmButton"));
        yes->setText(i18n::tr(QStringLiteral("action.delete")));
    }
    // Qt styled the buttons before they had these names; style them again so
    // that the sheet's rule for the delete button reaches it.
    for (QAbstractButton *button : box->buttons()) {
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
    return box;
}
