#pragma once

#include <QLineEdit>
#include <QString>
#include <QStringList>

#include <optional>

class QCompleter;
class QKeyEvent;
class QStringListModel;

// The one-line input of the tag editor: takes one tag at a time, offers the
// store's tag names as completions (ignoring case) and hands each committed
// name, normalised by parse_tags, to its owner. Return and Enter commit the
// highlighted completion or else the typed text, comma the typed text;
// Backspace in an empty field asks the owner to drop its last tag.
class TagEntry : public QLineEdit {
    Q_OBJECT
public:
    explicit TagEntry(QWidget *parent = nullptr);

    // Replaces the completion words, in the order given, as they are.
    void set_tags(const QStringList &tags);

    // Shows the completions for the typed text, without leading "#"s.
    void _complete();
    // Commits the first tag of `value` (or of the field's text), clears the
    // field and closes the completion popup, whether or not there was a tag.
    void _commit(const std::optional<QString> &value = std::nullopt);

    QStringListModel *tag_model = nullptr;
    QCompleter *tag_completer = nullptr;

signals:
    void tag_committed(const QString &tag);
    void remove_previous();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The row highlighted in the open popup, if any.
    std::optional<QString> _highlighted_completion() const;
};
