#pragma once

// The one stand-in for the dialogs seam in tests: nothing ever opens. A test
// says which boxes and dialogs it expects, with their answers, queued per
// kind of call; every call is recorded. A call the test did not expect fails
// the running test, naming the call and its text, and gets the answer of a
// box closed unanswered; so does an expected call that never came. Installed
// while it lives.

#include "presentation/dialogs.h"

#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>

#include <array>
#include <functional>
#include <utility>

namespace test_support {

class ScriptedDialogs : public Dialogs {
public:
    enum class Kind {
        Question,
        WarningQuestion,
        DestructiveQuestion,
        Information,
        Warning,
        Critical,
        SaveFileName,
        ExistingDirectory,
        Dialog,
        OpenUrl,
    };

    // One call as the code made it. `text` is the message; for the file
    // choosers the path they open at, for open_url the location, for a dialog
    // its class name. `title` is the window title or the chooser's caption.
    struct Call {
        Kind kind;
        QWidget *parent = nullptr;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    };

    // The answer to one expected call; only the member for its kind counts.
    struct Answer {
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        // A chosen file or folder; empty: the chooser was cancelled.
        QString path;
        // Runs in place of a dialog's modal loop; Rejected when unset.
        std::function<int(QDialog &)> run;
        bool opened = false;
    };

    ScriptedDialogs() : _previous(&dialogs()) { set_dialogs(this); }
    // An answer left unused fails the test it was queued in, unless that
    // failed already.
    ~ScriptedDialogs() override
    {
        set_dialogs(_previous);
        const QString left = unanswered();
        if (!left.isEmpty() && QTest::currentTestFunction() && !QTest::currentTestFailed())
            QTest::qFail(qPrintable(left), __FILE__, __LINE__);
    }
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    void expect(Kind kind, Answer answer) { _answers[index(kind)].append(std::move(answer)); }
    void expect_question(QMessageBox::StandardButton button)
    {
        expect(Kind::Question, {button, {}, {}, false});
    }
    void expect_warning_question(QMessageBox::StandardButton button)
    {
        expect(Kind::WarningQuestion, {button, {}, {}, false});
    }
    void expect_destructive_question(QMessageBox::StandardButton button)
    {
        expect(Kind::DestructiveQuestion, {button, {}, {}, false});
    }
    void expect_information() { expect(Kind::Information, Answer()); }
    void expect_warning() { expect(Kind::Warning, Answer()); }
    void expect_critical() { expect(Kind::Critical, Answer()); }
    void expect_save_file_name(const QString &path)
    {
        expect(Kind::SaveFileName, {{}, path, {}, false});
    }
    void expect_existing_directory(const QString &path)
    {
        expect(Kind::ExistingDirectory, {{}, path, {}, false});
    }
    void expect_dialog(std::function<int(QDialog &)> run = {})
    {
        expect(Kind::Dialog, {{}, {}, std::move(run), false});
    }
    void expect_open_url(bool opened) { expect(Kind::OpenUrl, {{}, {}, {}, opened}); }

    // Forgets the calls made and the answers not used.
    void clear()
    {
        calls.clear();
        for (QList<Answer> &queue : _answers)
            queue.clear();
    }

    // The expected calls that were never made, by kind; empty when the
    // code asked everything the test expected.
    QString unanswered() const
    {
        QStringList left;
        for (size_t kind = 0; kind < _answers.size(); ++kind) {
            if (!_answers[kind].isEmpty())
                left << QStringLiteral("%1 × %2").arg(_answers[kind].size()).arg(name(Kind(kind)));
        }
        return left.isEmpty() ? QString()
                              : QStringLiteral("expected but never asked: ") + left.join(u", ");
    }

    // The texts of the calls of `kind`, in the order made.
    QStringList texts(Kind kind) const
    {
        QStringList found;
        for (const Call &call : calls) {
            if (call.kind == kind)
                found << call.text;
        }
        return found;
    }
    // The text of the last call of `kind`; empty when there was none.
    QString last_text(Kind kind) const
    {
        const QStringList found = texts(kind);
        return found.isEmpty() ? QString() : found.last();
    }
    // The titles, or the texts, of every message box shown, in the order shown.
    QStringList box_titles() const { return of_boxes(&Call::title); }
    QStringList box_texts() const { return of_boxes(&Call::text); }
    qsizetype count(Kind kind) const { return texts(kind).size(); }

    QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton default_button) override
    {
        return take({Kind::Question, parent, title, text, buttons, default_button}).button;
    }
    QMessageBox::StandardButton
    warning_question(QWidget *parent, const QString &title, const QString &text,
                     QMessageBox::StandardButtons buttons,
                     QMessageBox::StandardButton default_button) override
    {
        return take({Kind::WarningQuestion, parent, title, text, buttons, default_button}).button;
    }
    QMessageBox::StandardButton destructive_question(QWidget *parent, const QString &title,
                                                     const QString &text, const QString &,
                                                     const QString &) override
    {
        return take({Kind::DestructiveQuestion, parent, title, text,
                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No})
            .button;
    }
    void information(QWidget *parent, const QString &title, const QString &text) override
    {
        take({Kind::Information, parent, title, text, QMessageBox::Ok, QMessageBox::Ok});
    }
    void warning(QWidget *parent, const QString &title, const QString &text) override
    {
        take({Kind::Warning, parent, title, text, QMessageBox::Ok, QMessageBox::Ok});
    }
    void critical(QWidget *parent, const QString &title, const QString &text) override
    {
        take({Kind::Critical, parent, title, text, QMessageBox::Ok, QMessageBox::Ok});
    }
    QString save_file_name(QWidget *parent, const QString &caption, const QString &directory,
                           const QString &) override
    {
        return take({Kind::SaveFileName, parent, caption, directory, {}, QMessageBox::NoButton})
            .path;
    }
    QString existing_directory(QWidget *parent, const QString &caption,
                               const QString &directory) override
    {
        return take(
                   {Kind::ExistingDirectory, parent, caption, directory, {}, QMessageBox::NoButton})
            .path;
    }
    int exec_dialog(QDialog &dialog) override
    {
        const Answer answer = take({Kind::Dialog,
                                    dialog.parentWidget(),
                                    dialog.windowTitle(),
                                    QString::fromLatin1(dialog.metaObject()->className()),
                                    {},
                                    QMessageBox::NoButton});
        return answer.run ? answer.run(dialog) : int(QDialog::Rejected);
    }
    bool open_url(const QUrl &url) override
    {
        return take({Kind::OpenUrl, nullptr, QString(), url.toString(), {}, QMessageBox::NoButton})
            .opened;
    }

    static QString name(Kind kind)
    {
        static const std::array<const char *, KIND_COUNT> names = {
            "question", "warning question",  "destructive question", "information",  "warning",
            "critical", "save file chooser", "folder chooser",       "modal dialog", "desktop open",
        };
        return QString::fromLatin1(names[index(kind)]);
    }

    QList<Call> calls;

private:
    static constexpr size_t KIND_COUNT = size_t(Kind::OpenUrl) + 1;

    static size_t index(Kind kind) { return size_t(kind); }
    static bool is_box(Kind kind)
    {
        return kind == Kind::Question || kind == Kind::WarningQuestion ||
               kind == Kind::DestructiveQuestion || kind == Kind::Information ||
               kind == Kind::Warning || kind == Kind::Critical;
    }

    QStringList of_boxes(QString Call::*field) const
    {
        QStringList found;
        for (const Call &call : calls) {
            if (is_box(call.kind))
                found << call.*field;
        }
        return found;
    }

    Answer take(Call call)
    {
        calls.append(call);
        QList<Answer> &queue = _answers[index(call.kind)];
        if (queue.isEmpty()) {
            const QString message = QStringLiteral("unexpected %1 \"%2\": %3")
                                        .arg(name(call.kind), call.title, call.text);
            QTest::qFail(qPrintable(message), __FILE__, __LINE__);
            return {QMessageBox::NoButton, QString(), {}, false};
        }
        return queue.takeFirst();
    }

    Dialogs *_previous;
    std::array<QList<Answer>, KIND_COUNT> _answers;
};

} // namespace test_support
