#include "editing/tagentry.h"

#include "common/text.h"
#include "presentation/failure.h"
#include "store/tags.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStringListModel>

TagEntry::TagEntry(QWidget *parent) : QLineEdit(parent)
{
    tag_model = new QStringListModel(this);
    tag_completer = new QCompleter(tag_model, this);
    tag_completer->setCaseSensitivity(Qt::CaseInsensitive);
    tag_completer->setCompletionMode(QCompleter::PopupCompletion);
    // Not setCompleter: the line edit must never write a highlighted or
    // chosen word into the field itself; every commit goes through _commit.
    tag_completer->setWidget(this);
    tag_completer->popup()->setObjectName(QStringLiteral("tagCompletionPopup"));
    connect(tag_completer, qOverload<const QString &>(&QCompleter::activated), this,
            [this](const QString &value) { guarded(this, [&] { _commit(value); }); });
    connect(this, &QLineEdit::textEdited, this, [this] { _complete(); });
    // Installed after the completer's own filter, so this one sees the focus
    // leaving first: the completer swallows that event while its popup shows.
    installEventFilter(this);
}

bool TagEntry::eventFilter(QObject *watched, QEvent *event)
{
    // Opening the popup itself takes the focus away for a moment (PopupFocusReason).
    if (watched == this && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        tag_completer->popup()->hide();
    return QLineEdit::eventFilter(watched, event);
}

void TagEntry::set_tags(const QStringList &tags)
{
    tag_model->setStringList(tags);
}

void TagEntry::_complete()
{
    QString prefix = text::trim(text());
    qsizetype hashes = 0;
    while (hashes < prefix.size() && prefix.at(hashes) == u'#')
        ++hashes;
    prefix.remove(0, hashes);
    if (prefix.isEmpty()) {
        tag_completer->popup()->hide();
        return;
    }
    tag_completer->setCompletionPrefix(prefix);
    // The popup is a window of its own, out of reach of the window's theme sheet.
    QWidget *popup = tag_completer->popup();
    if (popup->styleSheet() != window()->styleSheet())
        popup->setStyleSheet(window()->styleSheet());
    tag_completer->complete();
}

void TagEntry::_commit(const std::optional<QString> &value)
{
    const QStringList tags = parse_tags(value.value_or(text()));
    // Hidden first: the popup must not stay over the editor showing the old
    // completions, also when the owner fails to take the tag.
    tag_completer->popup()->hide();
    if (!tags.isEmpty())
        emit tag_committed(tags.first());
    clear();
}

std::optional<QString> TagEntry::_highlighted_completion() const
{
    const QAbstractItemView *popup = tag_completer->popup();
    if (!popup->isVisible() || !popup->currentIndex().isValid())
        return std::nullopt;
    return popup->currentIndex().data(Qt::DisplayRole).toString();
}

void TagEntry::keyPressEvent(QKeyEvent *event)
{
    guarded(this, [this, event] {
        // Read-only, the keys that add and remove tags only move and select.
        if (isReadOnly()) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        // The event is left accepted as delivered: while the completion popup
        // is open, that keeps the completer from acting on Return itself.
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A completion highlighted with the arrow keys is what Enter takes.
            _commit(_highlighted_completion());
            return;
        case Qt::Key_Comma:
            _commit();
            return;
        case Qt::Key_Backspace:
            if (text().isEmpty()) {
                emit remove_previous();
                return;
            }
            break;
        default:
            break;
        }
        QLineEdit::keyPressEvent(event);
    });
}
