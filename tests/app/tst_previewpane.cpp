// The preview pane without a window: rendering only while shown, the theme
// read when a rendering starts, and the note a clicked link opens.

#include "app/previewpane.h"
#include "presentation/theme.h"
#include "support/windowfixture.h"

#include <QSignalSpy>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

class TestPreviewPane : public WindowTest {
    Q_OBJECT
private slots:
    void hidden_pane_renders_nothing_data();
    void hidden_pane_renders_nothing();
    void shown_pane_renders_until_hidden();
    void restyle_takes_the_theme_now();
    void linked_note_data();
    void linked_note();
    void clicked_link_is_reported();

private:
    void prepare_test() override;
    void finish_test() override;
    std::unique_ptr<PreviewPane> make_pane();

    // Each test gets a fresh store; _text and _theme are what the pane's callbacks hand back, so a
    // test changes them to change what the pane reads.
    std::unique_ptr<NoteRepository> _store;
    QString _text;
    QString _theme;
    qint64 _plan = 0;
};

void TestPreviewPane::prepare_test()
{
    _store = open_store(*_folder);
    // Creates a note and titles it Plan; its id is what the link tests resolve.
    _plan = _store->update(_store->create().id(), "Plan", "", "the plan").id();
    _text = QStringLiteral("the editor's text");
    _theme = theme::theme_names().first();
}

void TestPreviewPane::finish_test()
{
    // The store is released after each test so the next one opens its own.
    _store.reset();
}

namespace {

// The foreground of the first link in the document.
QColor link_colour(const QTextDocument &document)
{
    // Returns the foreground of the first anchor fragment, or an invalid colour while the document
    // has no link, which the restyle test polls on.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                return it.fragment().charFormat().foreground().color();
    return QColor();
}

} // namespace

std::unique_ptr<PreviewPane> TestPreviewPane::make_pane()
{
    // The callbacks read the test's members at each call, so changing _text or _theme later
    // changes what the pane renders next.
    auto pane = std::make_unique<PreviewPane>([this]() -> NoteRepository & { return *_store; },
                                              [this] { return _text; }, [this] { return _theme; });
    // The window's layout would own it.
    connect(pane.get(), &QObject::destroyed, pane->view(), &QObject::deleteLater);
    return pane;
}

void TestPreviewPane::hidden_pane_renders_nothing_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("note loaded") << "render";
    QTest::newRow("typing") << "typing";
    QTest::newRow("theme changed") << "restyle";
    QTest::newRow("hidden again") << "hide";
}

void TestPreviewPane::hidden_pane_renders_nothing()
{
    QFETCH(QString, step);
    auto pane = make_pane();
    // A new pane starts hidden, and its view opens no links itself, so clicks are left to the
    // pane.
    QVERIFY(pane->view()->isHidden());
    QCOMPARE(pane->view()->objectName(), "preview");
    QVERIFY(!pane->view()->openLinks());
    QVERIFY(!pane->view()->openExternalLinks());
    if (step == "render")
        pane->render("# loaded");
    else if (step == "typing")
        pane->text_changed();
    else if (step == "restyle")
        pane->restyle();
    else
        pane->set_shown(false);
    QVERIFY(!pane->is_shown());
    // Whichever step ran, no renderer exists while the pane is hidden.
    QVERIFY(!pane->renderer());
}

void TestPreviewPane::shown_pane_renders_until_hidden()
{
    auto pane = make_pane();
    pane->set_shown(true);
    QVERIFY(pane->is_shown());
    // Showing the pane renders the editor's current text, once; rendering completes later, hence
    // the polling comparison.
    QTRY_COMPARE(pane->view()->document()->toPlainText(), _text);
    QCOMPARE(pane->renderer()->renders_started(), 1);

    pane->render("loaded");
    QTRY_COMPARE(pane->view()->document()->toPlainText(), "loaded");
    _text = "typed";
    pane->text_changed();
    QTRY_COMPARE(pane->view()->document()->toPlainText(), "typed");
    QTRY_VERIFY(!pane->renderer()->busy());
    const int renders = pane->renderer()->renders_started();

    pane->set_shown(false);
    pane->render("while hidden");
    pane->text_changed();
    // Once hidden, neither a loaded note nor typing starts a rendering, and the view keeps the
    // last text.
    QVERIFY(!pane->renderer()->busy());
    QCOMPARE(pane->renderer()->renders_started(), renders);
    QCOMPARE(pane->view()->document()->toPlainText(), "typed");
}

void TestPreviewPane::restyle_takes_the_theme_now()
{
    // Two themes whose links differ in colour.
    const QStringList themes = theme::theme_names();
    const QFont font;
    QString other;
    for (const QString &name : themes)
        if (preview_style(name, font).link != preview_style(_theme, font).link)
            other = name;
    if (other.isEmpty())
        QSKIP("every theme colours links alike");

    _text = "See [[Plan]].";
    auto pane = make_pane();
    pane->set_shown(true);
    QTRY_VERIFY(link_colour(*pane->view()->document()).isValid());
    QCOMPARE(link_colour(*pane->view()->document()),
             preview_style(_theme, pane->view()->font()).link);

    _theme = other;
    // restyle reads the theme callback again, so the new colour appears without the text changing.
    pane->restyle();
    QTRY_COMPARE(link_colour(*pane->view()->document()),
                 preview_style(other, pane->view()->font()).link);
}

void TestPreviewPane::linked_note_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opens");
    QTest::newRow("an existing note") << "scrivelark-note:%1" << true;
    QTest::newRow("a deleted note") << "scrivelark-note:999" << false;
    QTest::newRow("another scheme") << "https://example.org/%1" << false;
    QTest::newRow("not a number") << "scrivelark-note:plan" << false;
}

void TestPreviewPane::linked_note()
{
    QFETCH(QString, url);
    QFETCH(bool, opens);
    auto pane = make_pane();
    // The id of Plan fills the template's %1; templates without one are used as they stand.
    const std::optional<qint64> note = pane->linked_note(QUrl(url.arg(_plan)));
    QCOMPARE(note.has_value(), opens);
    if (opens)
        QCOMPARE(*note, _plan);
}

void TestPreviewPane::clicked_link_is_reported()
{
    auto pane = make_pane();
    QSignalSpy clicked(pane.get(), &PreviewPane::link_clicked);
    const QUrl url(QStringLiteral("scrivelark-note:%1").arg(_plan));
    // Emitting the view's signal directly tests the pane's forwarding without a mouse.
    emit pane->view()->anchorClicked(url);
    QCOMPARE(clicked.size(), 1);
    // The pane reports the URL once, exactly as it came.
    QCOMPARE(clicked.first().first().toUrl(), url);
}

QTEST_MAIN(TestPreviewPane)
#include "tst_previewpane.moc"
