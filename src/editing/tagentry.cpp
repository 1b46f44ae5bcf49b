#include "editing/tagentry.h"

#include "common/text.h"
#include "presentation/failure.h"
#include "store/tags.h"

#include <QAbstractItemView>
#include <QCompleter>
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
    if (!tags.isEmpty())
        emit tag_committed(tags.first());
    clear();
}

void TagEntry::keyPressEvent(QKeyEvent *event)
{
    guarded(this, [this, event] {
        // The event is left accepted as delivered: while the completion popup
        // is open, that keeps the completer from acting on Return itself.
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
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
