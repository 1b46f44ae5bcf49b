// The body editor when something under it fails: a key is never lost, a
// word that could not be kept is never shown as learnt, and a personal word
// list that is too large, or slow to read, never holds the editor.

#include "editing/editor.h"
#include "editing/spellcheck.h"
#include "editing/spellwordlist.h"
#include "editor_fixture.h"
#include "presentation/i18n.h"
#include "support/logcapture.h"
#include "support/scripteddialogs.h"

#include <QAction>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <stdexcept>

using editor_fixture::action_named;
using editor_fixture::ENGLISH_JSON;
using editor_fixture::gzip;
using editor_fixture::write_file;
using Kind = test_support::ScriptedDialogs::Kind;

namespace {

// An editor whose auto-pairing fails on every key.
class FailingPairingEdit : public MarkdownTextEdit {
private:
    bool _handle_pairing(const QKeyEvent *) override { throw std::runtime_error("pairing failed"); }
};

// Warning boxes that cannot be shown (out of memory building one).
class UnshownWarnings : public test_support::ScriptedDialogs {
public:
    void warning(QWidget *, const QString &, const QString &) override
    {
        ++shown;
        throw std::bad_alloc();
    }
    int shown = 0;
};

} // namespace

class TestEditorFailures : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _dir;
    test_support::ScriptedDialogs _dialogs;
    QString lists() const { return _dir.filePath("lists"); }
    QString personal() const { return _dir.filePath("dictionaries/personal-en.txt"); }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(_dir.isValid());
        i18n::install_configured_language(*qApp, QStringLiteral("system"));
        QVERIFY(write_file(lists() + "/en.json.gz", gzip(ENGLISH_JSON)));
        spell::set_word_list_folder(lists());
    }

    void init()
    {
        QFile::remove(personal());
        _dialogs.clear();
    }

    void cleanup()
    {
        const QString left = _dialogs.unanswered();
        QVERIFY2(left.isEmpty(), qPrintable(left));
    }

    void cleanupTestCase() { spell::set_word_list_folder({}); }

    // A failure inside the pairing handler leaves the key to the plain editor.
    void failed_pairing_keeps_the_key()
    {
        FailingPairingEdit editor;
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTest::keyClicks(&editor, "a(b");
        QCOMPARE(editor.toPlainText(), QStringLiteral("a(b"));
    }

    // A word the personal list cannot take is reported, not silently kept
    // for this run only.
    void word_that_cannot_be_written_is_reported()
    {
        // The list's folder is a regular file: no user, root included, can
        // create the list there.
        const QString blocked = _dir.filePath("blocked");
        QVERIFY(write_file(blocked, "a file, not a folder"));
        MarkdownTextEdit editor;
        editor.resize(500, 200);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.configure_spellcheck(QStringLiteral("en"), blocked + "/personal-en.txt");
        editor.setPlainText("ok Teh");
        editor.run_spellcheck();
        QCOMPARE(editor.misspellings().size(), 1);

        QTextCursor cursor(editor.document());
        cursor.setPosition(4);
        const std::unique_ptr<QMenu> menu =
            editor.build_context_menu(editor.cursorRect(cursor).center());
        QAction *add = action_named(*menu, "Add to personal dictionary");
        QVERIFY(add);
        _dialogs.expect_warning();
        add->trigger();
        const QString told = _dialogs.last_text(Kind::Warning);
        QVERIFY2(told.startsWith("The word could not be added to your personal dictionary"),
                 qPrintable(told));
        QVERIFY(told.contains(blocked));
    }

    // When even the box cannot say it, the log does.
    void word_not_kept_and_not_told_is_logged()
    {
        const QString blocked = _dir.filePath("blocked");
        QVERIFY(write_file(blocked, "a file, not a folder"));
        MarkdownTextEdit editor;
        editor.configure_spellcheck(QStringLiteral("en"), blocked + "/personal-en.txt");
        editor.setPlainText("ok Teh");
        editor.run_spellcheck();
        QCOMPARE(editor.misspellings().size(), 1);
        QTextCursor cursor(editor.document());
        cursor.setPosition(4);
        const std::unique_ptr<QMenu> menu =
            editor.build_context_menu(editor.cursorRect(cursor).center());
        QAction *add = action_named(*menu, "Add to personal dictionary");
        QVERIFY(add);

        UnshownWarnings unshown;
        test_support::LogCapture log;
        add->trigger();
        QCOMPARE(unshown.shown, 1);
        const QStringList lines = log.warnings("scrivelark.editing");
        QCOMPARE(lines.size(), 2);
        QVERIFY2(
            lines[0].startsWith("scrivelark.editing: Adding to the personal word list failed:") &&
                lines[0].contains(blocked),
            qPrintable(lines[0]));
        QVERIFY2(
            lines[1].startsWith("scrivelark.editing: Could not tell that the word is not kept:"),
            qPrintable(lines[1]));
    }

    // A list past the limit is not read; the editor says so once and checks
    // nothing until the list changes.
    void personal_list_too_large()
    {
        QVERIFY(write_file(personal(), QByteArray(PERSONAL_LIST_MAX_BYTES + 1, 'a')));
        MarkdownTextEdit editor;
        QSignalSpy failed(&editor, &MarkdownTextEdit::personal_word_list_failed);
        editor.configure_spellcheck(QStringLiteral("en"), personal());
        editor.setPlainText("Teh");
        editor.run_spellcheck();
        QVERIFY(!editor.spellchecker());
        QCOMPARE(failed.size(), 1);
        const QString message = failed.first().first().toString();
        QVERIFY2(message.startsWith("Personal word list too large: ") &&
                     message.endsWith(" is larger than 16 MB"),
                 qPrintable(message));
        editor.run_spellcheck();
        QCOMPARE(failed.size(), 1);

        // Fixed: checking starts again with the list's words.
        QVERIFY(write_file(personal(), "teh\n"));
        editor.run_spellcheck();
        QVERIFY(editor.spellchecker());
        QVERIFY(editor.misspellings().isEmpty());
    }

    // The check that follows typing builds the checker off the GUI thread: a
    // personal list that takes long to read (here a pipe nobody writes to
    // yet) leaves the editor taking keys.
    void checker_is_built_off_the_gui_thread()
    {
        QDir().mkpath(QFileInfo(personal()).path());
        QVERIFY(::mkfifo(QFile::encodeName(personal()).constData(), 0600) == 0);
        MarkdownTextEdit editor;
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.configure_spellcheck(QStringLiteral("en"), personal());
        QTest::keyClicks(&editor, "teh");
        // The delay runs out and the build starts; keys still arrive.
        QTest::qWait(MarkdownTextEdit::SPELLCHECK_DELAY_MS + 300);
        QTest::keyClicks(&editor, " zq");
        QCOMPARE(editor.toPlainText(), QStringLiteral("teh zq"));
        QVERIFY(!editor.spellchecker());

        QFile pipe(personal());
        QVERIFY(pipe.open(QIODevice::WriteOnly));
        pipe.write("teh\n");
        pipe.close();
        QTRY_VERIFY_WITH_TIMEOUT(editor.spellchecker(), 5000);
        // Checked once built: the personal word is known, the other is not.
        QTRY_COMPARE_WITH_TIMEOUT(editor.misspellings().size(), 1, 5000);
        QCOMPARE(editor.misspellings().first().word, QStringLiteral("zq"));
        QFile::remove(personal());
    }
};

QTEST_MAIN(TestEditorFailures)
#include "tst_editor_failures.moc"
