// The body editor's spell check: the delay, the underlines, the checker's
// life cycle, and the context menu with its corrections and personal words.

#include "common/text.h"
#include "editing/editor.h"
#include "editing/spellcheck.h"
#include "editing/spellwordlist.h"
#include "editor_fixture.h"
#include "presentation/i18n.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

using editor_fixture::action_named;
using editor_fixture::ENGLISH_JSON;
using editor_fixture::gzip;
using editor_fixture::write_file;

namespace {

const QString EMOJI = QString::fromUtf8("\xF0\x9F\x98\x80");

QStringList describe(const QList<editing::Misspelling> &misspellings)
{
    QStringList out;
    for (const auto &m : misspellings)
        out << QStringLiteral("%1@%2-%3").arg(m.word).arg(m.start).arg(m.end);
    return out;
}

// The places of the misspellings, as "start-end".
QStringList spans(const QList<editing::Misspelling> &misspellings)
{
    QStringList out;
    for (const auto &m : misspellings)
        out << QStringLiteral("%1-%2").arg(m.start).arg(m.end);
    return out;
}

// Every underline the editor draws, as "start-end" in document order. One
// that is not exactly the spell check's underline says so.
QStringList drawn(const MarkdownTextEdit &editor)
{
    QStringList out;
    for (const auto &range : editor.underlines()) {
        QString text = QStringLiteral("%1-%2").arg(range.start).arg(range.start + range.length);
        const QTextCharFormat &format = range.format;
        const bool exact = format.underlineStyle() == QTextCharFormat::SpellCheckUnderline &&
                           format.underlineColor() == QColor(0xe3, 0x5b, 0x66) &&
                           !format.hasProperty(QTextFormat::BackgroundBrush) &&
                           !format.hasProperty(QTextFormat::ForegroundBrush) &&
                           !format.hasProperty(QTextFormat::FontWeight) &&
                           !format.hasProperty(QTextFormat::FontPointSize) &&
                           !format.hasProperty(QTextFormat::FontFamilies);
        if (!exact)
            text += QStringLiteral(" (other format)");
        out << text;
    }
    return out;
}

// The formats of every line's layout, as "block:start-end".
QStringList layout_formats(const QTextDocument &document)
{
    QStringList out;
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next())
        for (const auto &range : block.layout()->formats())
            out << QStringLiteral("%1:%2-%3")
                       .arg(block.blockNumber())
                       .arg(range.start)
                       .arg(range.start + range.length);
    return out;
}

// The wave's colour blended over the white page: red well above green and
// blue, green and blue alike (which tells it from black text and from a
// coloured emoji).
bool wave_pixel(QRgb pixel)
{
    return qRed(pixel) > qGreen(pixel) + 20 && qRed(pixel) > qBlue(pixel) + 20 &&
           std::abs(qGreen(pixel) - qBlue(pixel)) < 30;
}

// Runs of pixel columns, [first, second).
using Runs = QList<std::pair<int, int>>;

QString describe_runs(const Runs &runs)
{
    QStringList out;
    for (const auto &[left, right] : runs)
        out << QStringLiteral("%1-%2").arg(left).arg(right);
    return out.join(' ');
}

// The column runs that hold wave pixels between rows top and bottom.
Runs wave_runs(const QImage &image, int top, int bottom)
{
    Runs out;
    int run_start = -1;
    for (int x = 0; x <= image.width(); ++x) {
        bool hit = false;
        for (int y = std::max(top, 0);
             x < image.width() && y <= std::min(bottom, image.height() - 1); ++y)
            hit = hit || wave_pixel(image.pixel(x, y));
        if (hit && run_start < 0)
            run_start = x;
        if (!hit && run_start >= 0) {
            out.append({run_start, x});
            run_start = -1;
        }
    }
    return out;
}

// Whether two lists of runs agree, each end within two pixels.
bool runs_agree(const Runs &actual, const Runs &expected)
{
    return std::equal(actual.cbegin(), actual.cend(), expected.cbegin(), expected.cend(),
                      [](const auto &a, const auto &b) {
                          return std::abs(a.first - b.first) <= 2 &&
                                 std::abs(a.second - b.second) <= 2;
                      });
}

QPoint caret_point(const MarkdownTextEdit &editor, int position)
{
    QTextCursor cursor(editor.document());
    cursor.setPosition(position);
    return editor.cursorRect(cursor).center();
}

QStringList texts_after(const QMenu &menu, int first)
{
    QStringList out;
    const auto actions = menu.actions();
    for (auto i = first; i < actions.size(); ++i)
        out << (actions[i]->isSeparator() ? QStringLiteral("---") : actions[i]->text());
    return out;
}

} // namespace

class TestEditorSpellcheck : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _dir;
    QString lists() const { return _dir.filePath("lists"); }
    QString personal() const { return _dir.filePath("dictionaries/personal-en.txt"); }
    int standard_menu_size(MarkdownTextEdit &editor)
    {
        const std::unique_ptr<QMenu> menu(editor.createStandardContextMenu());
        return int(menu->actions().size());
    }
    void show(MarkdownTextEdit &editor)
    {
        editor.resize(500, 200);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
    }
    // An editor checking English with the text already checked once.
    void checked(MarkdownTextEdit &editor, const QString &text)
    {
        editor.configure_spellcheck(QStringLiteral("en"), personal());
        editor.setPlainText(text);
        editor.run_spellcheck();
        editor.spellcheck_timer()->stop();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(_dir.isValid());
        i18n::install_configured_language(*qApp, QStringLiteral("system"));
        QCOMPARE(i18n::tr("spellcheck.add_personal"), QStringLiteral("Add to personal dictionary"));
    }

    void init()
    {
        QVERIFY(write_file(lists() + "/en.json.gz", gzip(ENGLISH_JSON)));
        QFile::remove(lists() + "/de.json.gz");
        QFile::remove(personal());
        spell::set_word_list_folder(lists());
    }

    void cleanupTestCase() { spell::set_word_list_folder({}); }

    void typing_postpones_the_one_run()
    {
        MarkdownTextEdit editor;
        editor.configure_spellcheck(QStringLiteral("en"), personal());
        QTextCursor cursor = editor.textCursor();
        // Each change restarts the pause (a coarse timer: about 450 ms left
        // right after a change). No check asserts that nothing ran between
        // changes: on a busy machine a wait can overrun the pause.
        for (const char *piece : {"teh", " qz", " xq", " zq", " qq", " zz"}) {
            cursor.insertText(QString::fromLatin1(piece));
            QVERIFY(editor.spellcheck_timer()->isActive());
            QCOMPARE(editor.spellcheck_timer()->interval(), 450);
            QVERIFY(editor.spellcheck_timer()->remainingTime() > 300);
            QTest::qWait(100);
        }
        QTRY_COMPARE_WITH_TIMEOUT(editor.misspellings().size(), 6, 3000);
        QVERIFY(!editor.spellcheck_timer()->isActive());
    }

    // The word list is read while the pause runs; the words are still
    // checked only once it has run out.
    void word_list_read_during_the_pause()
    {
        MarkdownTextEdit editor;
        editor.configure_spellcheck(QStringLiteral("en"), personal());
        editor.setPlainText(QStringLiteral("teh"));
        QVERIFY(editor.spellchecker_loading());
        QTRY_VERIFY(!editor.spellchecker_loading());
        QVERIFY(editor.spellchecker());
        // On a busy machine the pause may have run out meanwhile.
        if (editor.spellcheck_timer()->isActive())
            QVERIFY(editor.misspellings().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(editor.misspellings().size(), 1, 3000);
        QVERIFY(!editor.spellcheck_timer()->isActive());
    }

    void checking_off_starts_nothing_and_clears()
    {
        MarkdownTextEdit editor;
        editor.setPlainText("teh");
        QVERIFY(!editor.spellcheck_timer()->isActive());
        editor.run_spellcheck();
        QVERIFY(drawn(editor).isEmpty());

        checked(editor, "teh teh\nqzx");
        QCOMPARE(drawn(editor), (QStringList{"0-3", "4-7", "8-11"}));
        editor.setPlainText("teh teh qz");
        QVERIFY(editor.spellcheck_timer()->isActive());
        editor.configure_spellcheck(std::nullopt, personal());
        QVERIFY(!editor.spellcheck_timer()->isActive());
        QVERIFY(!editor.spellcheck_enabled());
        QVERIFY(!editor.spellchecker());
        QVERIFY(!editor.spellcheck_language());
        QVERIFY(editor.misspellings().isEmpty());
        QVERIFY(drawn(editor).isEmpty());
    }

    void run_finds_misspellings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("every occurrence, as written")
            << "Teh cat teh TEH" << QStringList{"Teh@0-3", "teh@8-11", "TEH@12-15"};
        QTest::newRow("emoji before")
            << EMOJI + " hello " + EMOJI + "wrld" << QStringList{"wrld@11-15"};
        QTest::newRow("words in a link") << "[[Meeting notse]]" << QStringList{"notse@10-15"};
        QTest::newRow("code, addresses and tags left out")
            << "ok `qz` www.qz.com #qzz\n```\nqz\n```\nqzz" << QStringList{"qzz@35-38"};
        QTest::newRow("single letters never") << "q z x" << QStringList{};
        QTest::newRow("capitals with non-ASCII letters")
            << QString::fromUtf8("CAFÉX ÉTÉX HELLO ΟΔΟΣ")
            << QStringList{QString::fromUtf8("CAFÉX@0-5"), QString::fromUtf8("ÉTÉX@6-10"),
                           QString::fromUtf8("ΟΔΟΣ@17-21")};
    }
    void run_finds_misspellings()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        MarkdownTextEdit editor;
        checked(editor, "teh"); // underlines from an earlier run must go
        editor.setPlainText(text);
        editor.run_spellcheck();
        QCOMPARE(describe(editor.misspellings()), expected);
        QCOMPARE(drawn(editor), spans(editor.misspellings()));
        QCOMPARE(editor.underlines().size(), expected.size());
    }

    // Setting, changing and removing underlines is no edit: the text, its
    // modified state, the undo steps, the caret, the scroll position and the
    // lines' layouts stay, and neither the signals the autosave follows nor
    // those the word count follows are emitted.
    void underline_passes_leave_the_document_alone()
    {
        MarkdownTextEdit editor;
        show(editor);
        editor.configure_spellcheck(QStringLiteral("en"), personal());
        const QString text = "hello teh\n" + QString("qzx world qzx\n").repeated(60) + "teh";
        editor.setPlainText(text);
        QTextCursor(editor.document()).insertText("x");
        QTextCursor caret = editor.textCursor();
        caret.setPosition(200);
        editor.setTextCursor(caret);
        editor.document()->setModified(false);
        editor.verticalScrollBar()->setValue(20);
        QTest::qWait(20); // Qt finishes laying out what the set-up changed
        const int undo_steps = editor.document()->availableUndoSteps();
        const int scroll = editor.verticalScrollBar()->value();
        QVERIFY(scroll > 0);
        QTextDocument *document = editor.document();
        QSignalSpy text_changed(&editor, &QPlainTextEdit::textChanged);
        QSignalSpy contents_change(document, &QTextDocument::contentsChange);
        QSignalSpy contents_changed(document, &QTextDocument::contentsChanged);
        QSignalSpy modification(document, &QTextDocument::modificationChanged);
        QSignalSpy undo_added(document, &QTextDocument::undoCommandAdded);
        QSignalSpy caret_moved(&editor, &QPlainTextEdit::cursorPositionChanged);
        // Nor is any line laid out again: the lines keep their layouts' formats.
        QAbstractTextDocumentLayout *layout = document->documentLayout();
        QSignalSpy layout_update(layout, &QAbstractTextDocumentLayout::update);
        QSignalSpy block_update(layout, &QAbstractTextDocumentLayout::updateBlock);
        QSignalSpy size_changed(layout, &QAbstractTextDocumentLayout::documentSizeChanged);
        const auto unchanged = [&] {
            QVERIFY(layout_formats(*document).isEmpty());
            QCOMPARE(editor.toPlainText(), "x" + text);
            QVERIFY(!document->isModified());
            QCOMPARE(document->availableUndoSteps(), undo_steps);
            QCOMPARE(editor.textCursor().position(), 200);
            QCOMPARE(editor.verticalScrollBar()->value(), scroll);
            for (const QSignalSpy *spy :
                 {&text_changed, &contents_change, &contents_changed, &modification, &undo_added,
                  &caret_moved, &layout_update, &block_update, &size_changed})
                QVERIFY2(spy->size() == 0, spy->signal().constData());
        };

        editor.run_spellcheck();
        QTest::qWait(20);
        QVERIFY(drawn(editor).size() > 10);
        unchanged();
        // The checker learns a word: the underlines of its lines change.
        editor.spellchecker()->add(QStringLiteral("qzx"));
        editor.run_spellcheck();
        QTest::qWait(20);
        QCOMPARE(drawn(editor), spans(editor.misspellings()));
        unchanged();
        editor.configure_spellcheck(std::nullopt, personal());
        QTest::qWait(20);
        QVERIFY(drawn(editor).isEmpty());
        unchanged();
    }

    // Between a change and the check after it, underlines stay on the words
    // the change left whole, in their new places; a word the change touched
    // waits for the check.
    void underlines_follow_changes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("typing before the words")
            << "ok teh qzx" << 0 << 0 << "so " << QStringList{"6-9", "10-13"};
        QTest::newRow("typing into a word") << "ok teh qzx" << 4 << 0 << "x" << QStringList{"8-11"};
        QTest::newRow("a space after a word")
            << "ok teh qzx" << 6 << 0 << " " << QStringList{"3-6", "8-11"};
        QTest::newRow("deleting a letter") << "ok teh qzx" << 3 << 1 << "" << QStringList{"6-9"};
        QTest::newRow("a line break before a word") << "teh qzx" << 4 << 0 << "\n"
                                                    << QStringList{"0-3", "5-8"};
        QTest::newRow("joining two lines")
            << "teh\nqzx" << 3 << 1 << "" << QStringList{"0-3", "3-6"};
        QTest::newRow("a line in front") << "ok\nteh" << 0 << 0 << "qzx\n" << QStringList{"7-10"};
        QTest::newRow("an emoji before a word")
            << "ok teh" << 0 << 0 << EMOJI << QStringList{"5-8"};
        QTest::newRow("replacing the text") << "teh\nqzx\nteh" << 0 << 11 << "ok" << QStringList{};
    }
    void underlines_follow_changes()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        QFETCH(QStringList, expected);
        MarkdownTextEdit editor;
        show(editor);
        checked(editor, text);
        QCOMPARE(drawn(editor), spans(editor.misspellings()));
        QTextCursor cursor(editor.document());
        cursor.setPosition(position);
        cursor.setPosition(position + removed, QTextCursor::KeepAnchor);
        cursor.insertText(inserted);
        QCOMPARE(drawn(editor), expected);
        editor.run_spellcheck();
        QCOMPARE(drawn(editor), spans(editor.misspellings()));
        // Undone, the text is underlined as a check finds it.
        editor.undo();
        editor.run_spellcheck();
        QCOMPARE(editor.toPlainText(), text);
        QCOMPARE(drawn(editor), spans(editor.misspellings()));
    }

    // Text an input method is composing is no part of the document: the
    // underlines keep their document places while it is composed (it moves
    // them on screen, see waves_lie_under_the_misspelt_words), and once it is
    // committed the line is underlined as the text is then.
    void underlines_beside_a_composition()
    {
        MarkdownTextEdit editor;
        show(editor);
        checked(editor, "teh ok qzx");
        QTextCursor caret = editor.textCursor();
        caret.setPosition(4);
        editor.setTextCursor(caret);
        QTextCharFormat composing;
        composing.setFontUnderline(true);
        QInputMethodEvent event("ab", {{QInputMethodEvent::TextFormat, 0, 2, composing}});
        QCoreApplication::sendEvent(&editor, &event);
        QCOMPARE(drawn(editor), (QStringList{"0-3", "7-10"}));
        editor.run_spellcheck();
        QCOMPARE(drawn(editor), (QStringList{"0-3", "7-10"}));
        QCOMPARE(editor.toPlainText(), QStringLiteral("teh ok qzx"));

        QInputMethodEvent commit;
        commit.setCommitString("ab");
        QCoreApplication::sendEvent(&editor, &commit);
        QCOMPARE(editor.toPlainText(), QStringLiteral("teh abok qzx"));
        QCOMPARE(drawn(editor), spans(editor.misspellings()));
        QCOMPARE(describe(editor.misspellings()), (QStringList{"teh@0-3", "abok@4-8", "qzx@9-12"}));
    }

    // A line far longer than the view is underlined like any other, and no
    // line's layout is given formats for it.
    void long_line_between_short_ones()
    {
        const QString long_line = QString("qzx ok ").repeated(3000);
        const QString text = "teh ok\n" + long_line + "\nok teh";
        MarkdownTextEdit editor;
        show(editor);
        checked(editor, text);
        QVERIFY(editor.misspellings().size() > 3);
        QCOMPARE(drawn(editor), spans(editor.misspellings()));
        QVERIFY(editor.extraSelections().isEmpty());
        QVERIFY(layout_formats(*editor.document()).isEmpty());
        editor.configure_spellcheck(std::nullopt, personal());
        QVERIFY(drawn(editor).isEmpty());
    }

    // What the screen shows: a wave under each misspelt word, from its first
    // letter to its last, on the word's own line, and nowhere else. The
    // places are those of the same text shown without underlines.
    void waves_lie_under_the_misspelt_words_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("composition_at");
        QTest::addColumn<QString>("composition");
        QTest::addColumn<bool>("checking");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("misspelt and known words")
            << "ok teh hello qzx" << -1 << QString() << true << QStringList{"3-6", "13-16"};
        QTest::newRow("an emoji before a word")
            << EMOJI + " teh ok" << -1 << QString() << true << QStringList{"3-6"};
        QTest::newRow("a composition before a word")
            << "teh ok qzx" << 4 << "ab" << true << QStringList{"0-3", "9-12"};
        QTest::newRow("a wrapped line") << QString("hello ").repeated(30) + "qzx hello" << -1
                                        << QString() << true << QStringList{"180-183"};
        QTest::newRow("checking off") << "teh qzx" << -1 << QString() << false << QStringList{};
    }
    void waves_lie_under_the_misspelt_words()
    {
        QFETCH(QString, text);
        QFETCH(int, composition_at);
        QFETCH(QString, composition);
        QFETCH(bool, checking);
        QFETCH(QStringList, words);
        MarkdownTextEdit editor;
        show(editor);
        checked(editor, text);
        if (!checking)
            editor.configure_spellcheck(std::nullopt, personal());
        QString shown = text;
        if (composition_at >= 0) {
            QTextCursor caret = editor.textCursor();
            caret.setPosition(composition_at);
            editor.setTextCursor(caret);
            QInputMethodEvent event(composition, {});
            QCoreApplication::sendEvent(&editor, &event);
            shown.insert(composition_at, composition);
        }
        QPlainTextEdit plain;
        plain.setFont(editor.font());
        plain.resize(editor.size());
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        plain.setPlainText(shown);
        const auto caret_rect = [&plain](int position) {
            QTextCursor cursor(plain.document());
            cursor.setPosition(position);
            return plain.cursorRect(cursor);
        };
        // Each line of the shown text, with a few rows below the caret's
        // reach where the wave lies, and the words on it.
        QList<std::pair<int, int>> lines;
        for (int position = 0; position <= shown.size(); ++position) {
            const QRect rect = caret_rect(position);
            if (lines.isEmpty() || lines.last().first != rect.top())
                lines.append({rect.top(), rect.bottom() + 3});
        }
        const QImage image = editor.viewport()->grab().toImage();
        for (const auto &[top, bottom] : lines) {
            Runs expected;
            for (const QString &word : words) {
                const QRect start = caret_rect(word.section('-', 0, 0).toInt());
                if (start.top() == top)
                    expected.append({start.center().x(),
                                     caret_rect(word.section('-', 1, 1).toInt()).center().x()});
            }
            const Runs actual = wave_runs(image, top, bottom);
            QVERIFY2(runs_agree(actual, expected),
                     qPrintable(QStringLiteral("line at %1: waves %2, words %3")
                                    .arg(top)
                                    .arg(describe_runs(actual), describe_runs(expected))));
        }
    }

    void checker_follows_configuration()
    {
        MarkdownTextEdit editor;
        checked(editor, "teh");
        OfflineSpellChecker *first = editor.spellchecker();
        QVERIFY(first);
        editor.configure_spellcheck(QStringLiteral("en"), personal());
        QCOMPARE(editor.spellchecker(), first);
        QVERIFY(editor.spellcheck_timer()->isActive());

        editor.configure_spellcheck(QStringLiteral("en"), _dir.filePath("other/personal-en.txt"));
        QVERIFY(!editor.spellchecker());
        QCOMPARE(describe(editor.misspellings()),
                 QStringList{"teh@0-3"}); // kept until the next run
        editor.run_spellcheck();
        QVERIFY(editor.spellchecker());
    }

    void missing_word_list_is_quiet_until_installed()
    {
        MarkdownTextEdit editor;
        editor.configure_spellcheck(QStringLiteral("de"), personal());
        editor.setPlainText("qzx hello");
        editor.run_spellcheck();
        QVERIFY(editor.spellcheck_enabled());
        QVERIFY(!editor.spellchecker());
        QVERIFY(drawn(editor).isEmpty());

        QVERIFY(write_file(lists() + "/de.json.gz", gzip(R"({"hello": 1})")));
        editor.run_spellcheck();
        QVERIFY(editor.spellchecker());
        QCOMPARE(describe(editor.misspellings()), QStringList{"qzx@0-3"});
    }

    void unsupported_language_is_quiet()
    {
        MarkdownTextEdit editor;
        editor.configure_spellcheck(QString(), personal());
        editor.setPlainText("qzx");
        editor.run_spellcheck();
        QVERIFY(editor.spellcheck_enabled());
        QVERIFY(!editor.spellchecker());
        QVERIFY(editor.misspellings().isEmpty());
    }

    void failed_build_waits_for_a_changed_list()
    {
        const QString path = lists() + "/en.json.gz";
        QByteArray good = gzip(ENGLISH_JSON);
        QByteArray broken = good;
        broken[0] = 'x'; // same size, no longer gzip data
        QVERIFY(write_file(path, broken));
        const QDateTime stamp = QFileInfo(path).lastModified();

        MarkdownTextEdit editor;
        editor.configure_spellcheck(QStringLiteral("en"), personal());
        editor.setPlainText("teh");
        editor.run_spellcheck();
        QVERIFY(!editor.spellchecker());

        // Same name, size and time: the failure is remembered, not retried at every pause.
        QVERIFY(write_file(path, good));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
        editor.run_spellcheck();
        QVERIFY(!editor.spellchecker());

        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(stamp.addSecs(5), QFileDevice::FileModificationTime));
        }
        editor.run_spellcheck();
        QVERIFY(editor.spellchecker());
        QCOMPARE(describe(editor.misspellings()), QStringList{"teh@0-3"});
    }

    void menu_offers_the_word_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("left half of the first letter") << "first";
        QTest::newRow("right half of the last letter") << "last";
        QTest::newRow("right of the line's end") << "beyond";
    }
    void menu_offers_the_word()
    {
        QFETCH(QString, where);
        MarkdownTextEdit editor;
        show(editor);
        checked(editor, "ok Teh\nhello");
        QPoint point = caret_point(editor, 3) + QPoint(1, 0);
        if (where == "last")
            point = caret_point(editor, 6) - QPoint(1, 0);
        else if (where == "beyond")
            point.setX(editor.viewport()->width() - 4);
        const int standard = standard_menu_size(editor);
        const std::unique_ptr<QMenu> menu = editor.build_context_menu(point);
        QStringList expected{"---", "Spelling: Teh"};
        // Offered with the word's capital.
        for (const QString &suggestion : editor.spellchecker()->suggestions("Teh")) {
            if (!expected.contains(text::title_first(suggestion)))
                expected << text::title_first(suggestion);
        }
        expected << "Add to personal dictionary";
        QCOMPARE(texts_after(*menu, standard), expected);
        QVERIFY(!menu->actions().at(standard + 1)->isEnabled());
        QVERIFY(menu->actions().constLast()->isEnabled());
    }

    void menu_lists_at_most_five_corrections_in_order()
    {
        MarkdownTextEdit editor;
        show(editor);
        checked(editor, "a tst");
        const int standard = standard_menu_size(editor);
        const auto menu = editor.build_context_menu(caret_point(editor, 3));
        const QStringList corrections = editor.spellchecker()->suggestions("tst");
        QCOMPARE(corrections.size(), 5);
        QCOMPARE(texts_after(*menu, standard).mid(2, 5), corrections);
        QCOMPARE(texts_after(*menu, standard).size(), 8);
    }

    void menu_without_corrections()
    {
        MarkdownTextEdit editor;
        show(editor);
        checked(editor, "zzzzq");
        const int standard = standard_menu_size(editor);
        const auto menu = editor.build_context_menu(caret_point(editor, 2));
        QCOMPARE(texts_after(*menu, standard),
                 (QStringList{"---", "Spelling: zzzzq", "Add to personal dictionary"}));
    }

    void standard_menu_alone_data()
    {
        QTest::addColumn<bool>("checking");
        QTest::newRow("on a correct word") << true;
        QTest::newRow("checking off") << false;
    }
    void standard_menu_alone()
    {
        QFETCH(bool, checking);
        MarkdownTextEdit editor;
        show(editor);
        checked(editor, "hello teh");
        if (!checking)
            editor.configure_spellcheck(std::nullopt, personal());
        const int standard = standard_menu_size(editor);
        const auto menu = editor.build_context_menu(caret_point(editor, checking ? 2 : 7));
        QCOMPARE(menu->actions().size(), standard);
        QVERIFY(!menu->actions().constLast()->isSeparator());
    }

    void pending_check_runs_before_the_menu()
    {
        MarkdownTextEdit editor;
        show(editor);
        checked(editor, "hello");
        QTextCursor cursor = editor.textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(" qzx");
        QVERIFY(editor.spellcheck_timer()->isActive());
        const int standard = standard_menu_size(editor);
        const auto menu = editor.build_context_menu(caret_point(editor, 8));
        QCOMPARE(texts_after(*menu, standard).value(1), QStringLiteral("Spelling: qzx"));
        QVERIFY(!editor.spellcheck_timer()->isActive());
    }

    void correction_replaces_exactly_the_word()
    {
        MarkdownTextEdit editor;
        show(editor);
        const QString text = EMOJI + " x Teh end";
        checked(editor, text);
        const auto menu = editor.build_context_menu(caret_point(editor, 6));
        QAction *correction = action_named(*menu, "The");
        QVERIFY(correction);
        correction->trigger();
        QCOMPARE(editor.toPlainText(), EMOJI + " x The end");
        QCOMPARE(editor.textCursor().position(), 8);
        QVERIFY(!editor.textCursor().hasSelection());
        editor.undo();
        QCOMPARE(editor.toPlainText(), text);
    }

    void correction_keeps_the_case_of_the_word_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("offered");
        QTest::newRow("first capital") << "Teh"
                                       << "The";
        QTest::newRow("all capitals") << "TEH"
                                      << "THE";
        QTest::newRow("small letters") << "teh"
                                       << "the";
        QTest::newRow("capital inside") << "tEh"
                                        << "the";
    }
    void correction_keeps_the_case_of_the_word()
    {
        QFETCH(QString, word);
        QFETCH(QString, offered);
        MarkdownTextEdit editor;
        show(editor);
        checked(editor, "so " + word + " end");
        const auto menu = editor.build_context_menu(caret_point(editor, 4));
        QAction *correction = action_named(*menu, offered);
        QVERIFY2(correction, qPrintable(texts_after(*menu, 0).join(" | ")));
        correction->trigger();
        QCOMPARE(editor.toPlainText(), "so " + offered + " end");
    }

    void stale_correction_replaces_nothing()
    {
        MarkdownTextEdit editor;
        show(editor);
        checked(editor, "ok teh end");
        const auto menu = editor.build_context_menu(caret_point(editor, 4));
        QAction *correction = action_named(*menu, "the");
        QVERIFY(correction);
        QTextCursor cursor(editor.document());
        cursor.insertText("so ");
        correction->trigger();
        QCOMPARE(editor.toPlainText(), QStringLiteral("so ok teh end"));
    }

    void adding_a_word_clears_its_underlines()
    {
        MarkdownTextEdit editor;
        show(editor);
        checked(editor, "Teh and teh and TEH qzx");
        const auto menu = editor.build_context_menu(caret_point(editor, 1));
        QAction *add = action_named(*menu, "Add to personal dictionary");
        QVERIFY(add);
        add->trigger();
        QCOMPARE(describe(editor.misspellings()), QStringList{"qzx@20-23"});
        QCOMPARE(drawn(editor), QStringList{"20-23"});
        QFile file(personal());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().trimmed(), QByteArray("teh"));

        // A checker built afresh learns the word from the list.
        editor.configure_spellcheck(std::nullopt, personal());
        checked(editor, "teh qzx");
        QCOMPARE(describe(editor.misspellings()), QStringList{"qzx@4-7"});
    }

    // Underlines stay around the view whatever the note's size: their number
    // and the stretch of text between the first and the last do not grow.
    void underlines_stay_around_the_view_data()
    {
        QTest::addColumn<QString>("text");
        const QString line = "hello qzx world\n";
        QTest::newRow("short lines") << line.repeated(100000);
        // One line without a break: examined whole, underlined near the view.
        QTest::newRow("one long line") << QString("hello qzx world ").repeated(100000);
    }

    void underlines_stay_around_the_view()
    {
        QFETCH(QString, text);
        MarkdownTextEdit editor;
        show(editor);
        checked(editor, text);
        const QList<QTextLayout::FormatRange> underlines = editor.underlines();
        QVERIFY(!underlines.isEmpty());
        QCOMPARE(underlines.size(), editor.misspellings().size());
        for (qsizetype i = 0; i < underlines.size(); ++i) {
            QCOMPARE(underlines[i].start, editor.misspellings()[i].start);
            QCOMPARE(underlines[i].length, editor.misspellings()[i].word.size());
        }
        const int reach = MarkdownTextEdit::SPELLCHECK_MARGIN * 2 + 4096;
        QVERIFY(underlines.last().start + underlines.last().length - underlines.first().start <
                reach);
    }

    // A new text replaces a checked one: the old underlines go before it
    // arrives, so none is left at the end of the new text, and the check that
    // follows has Qt lay out only the text near the view, not the whole note.
    void new_text_leaves_the_far_text_unlaid()
    {
        MarkdownTextEdit editor;
        show(editor);
        checked(editor, QStringLiteral("qzx qzx qzx"));
        QCOMPARE(drawn(editor).size(), 3);
        editor.setPlainText(QStringLiteral("hello qzx world\n").repeated(200000));
        QVERIFY(editor.underlines().isEmpty());
        QVERIFY(editor.document()->firstBlock().layout()->formats().isEmpty());
        QVERIFY(editor.misspellings().isEmpty());
        editor.run_spellcheck();
        QVERIFY(!editor.misspellings().isEmpty());
        const QTextBlock middle =
            editor.document()->findBlockByNumber(editor.document()->blockCount() / 2);
        QCOMPARE(middle.layout()->lineCount(), 0);
    }

    // A long note: fenced lines at the top, then lines that each hold a
    // misspelt word. What the checker sees stays near the view, and the
    // lines in view are underlined as a check of the whole text would.
    void long_note_is_checked_around_the_view()
    {
        const QString fenced_part = "```\n" + QString("qzx in code\n").repeated(100) + "```\n";
        const QString line = "hello qzx world\n";
        const int lines = 20000;
        const QString text = fenced_part + line.repeated(lines);
        MarkdownTextEdit editor;
        show(editor);
        checked(editor, text);

        // At the top: the fenced lines in view are not examined, and the check
        // stops a margin below the view, far from the end.
        const auto [top_start, top_end] = editor.spellchecked_range();
        QCOMPARE(top_start, 0);
        QVERIFY(top_end < MarkdownTextEdit::SPELLCHECK_MARGIN * 2);
        QVERIFY(!editor.misspellings().isEmpty());
        for (const auto &m : editor.misspellings()) {
            QVERIFY(m.start >= fenced_part.size());
            QVERIFY(m.end <= top_end);
        }

        // Scrolling to the end brings a check of the lines there by itself.
        editor.moveCursor(QTextCursor::End);
        editor.ensureCursorVisible();
        QVERIFY(editor.spellcheck_timer()->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(!editor.spellcheck_timer()->isActive(), 3000);
        const auto [end_start, end_end] = editor.spellchecked_range();
        QVERIFY(end_start > text.size() - MarkdownTextEdit::SPELLCHECK_MARGIN * 2);
        QCOMPARE(end_end, text.size());
        const int last_line = int(text.size() - line.size());
        QCOMPARE(describe({editor.misspellings().last()}),
                 QStringList{QStringLiteral("qzx@%1-%2").arg(last_line + 6).arg(last_line + 9)});
        // Every line of the checked range is underlined, and nothing before it.
        QVERIFY(std::abs(editor.misspellings().size() - (end_end - end_start) / int(line.size())) <=
                1);
        QCOMPARE(editor.underlines().size(), editor.misspellings().size());
        for (const auto &m : editor.misspellings())
            QVERIFY(m.end > end_start && m.start < end_end);

        // A fence opened above the view and never closed: nothing in view is examined.
        QTextCursor top(editor.document());
        top.insertText("```\n");
        editor.run_spellcheck();
        QVERIFY(editor.misspellings().isEmpty());
    }
};

QTEST_MAIN(TestEditorSpellcheck)
#include "tst_editor_spellcheck.moc"
