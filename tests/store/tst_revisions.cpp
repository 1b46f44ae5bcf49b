/*
 * Qt Test cases for the revision history that the note repository keeps beside each note. They
 * cover how update normalises and compares texts, when it stores "first edit", "autosave",
 * "manual" and "before restore" revisions, the fifty-revision limit, ordering of revisions, errors
 * for unknown ids, and restore. Each test builds its own StoreFixture, opens a repository on the
 * fixture's file, and moves the fixture's clock by hand, so every stamp and interval is fixed.
 * Some cases write into the SQLite file with raw_exec to set up stored bytes or stamps that the
 * repository itself would not write. Each slot ending in _data declares columns and rows, and the
 * slot of the same name without the suffix reads them with QFETCH and runs once per row.
 */
#include "common/errors.h"
#include "common/text.h"
#include "store/database.h"
#include "support/store_fixture.h"

#include <QtTest>

// Qt Test runs each private slot below as one test, and runs a slot once per row of its _data
// companion.
class TestRevisions : public QObject {
    Q_OBJECT
private slots:
    void unchanged_content_writes_nothing_data();
    void unchanged_content_writes_nothing();
    void changes_are_normalised();
    void update_returns_the_stored_note_data();
    void update_returns_the_stored_note();
    void stored_bytes_compared_as_read_data();
    void stored_bytes_compared_as_read();
    void first_edit_then_quiet();
    void checkpoint_interval_data();
    void checkpoint_interval();
    void odd_revision_stamps_data();
    void odd_revision_stamps();
    void checkpoint_skips_duplicate_of_newest();
    void pruning_keeps_fifty();
    void same_stamp_orders_by_id();
    void missing_ids();
    void restore_writes_revision_back();
    void restore_of_current_content();
    void restore_of_pruned_oldest();
};

namespace {

// A note that has been edited once, so it holds its "first edit" revision.
Note edited_note(NoteRepository &repo)
{
    const Note note = repo.create("Draft");
    // No clock advance happens between create and update, so the stored "first edit" revision
    // holds the created state (title "Draft", empty tags and body) and carries the creation second
    // as its stamp.
    return repo.update(note.id(), "Draft", "work", "first body");
}

} // namespace

// The note is stored as "Draft", "work ideas", "body". Each row gives new texts and whether update
// must count them as a change. Title ends are trimmed and tags are normalised before the
// comparison, but the body is compared exactly.
void TestRevisions::unchanged_content_writes_nothing_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("changed");
    QTest::newRow("same texts") << "Draft"
                                << "work, ideas"
                                << "body" << false;
    // Ideographic space, space, tab and no-break space at the ends are all trimmed, so the title
    // still compares equal to "Draft".
    QTest::newRow("title blanks at the ends")
        << QString::fromUtf16(u"\u3000 Draft\t\u00a0") << "work, ideas"
        << "body" << false;
    // The hash marks and case are dropped and the repeated tag is merged. This gives "work,
    // ideas", the same as the stored tags.
    QTest::newRow("tags other form") << "Draft"
                                     << "#WORK #Ideas work"
                                     << "body" << false;
    // The body is kept verbatim (see changes_are_normalised), so one trailing space is already a
    // change.
    QTest::newRow("body trailing blank") << "Draft"
                                         << "work, ideas"
                                         << "body " << true;
    // Tag order survives normalising: "ideas, work" is not "work, ideas".
    QTest::newRow("tag order") << "Draft"
                               << "ideas work"
                               << "body" << true;
    // Trimming does not fold case, so a lower-case title is a change.
    QTest::newRow("title case") << "draft"
                                << "work, ideas"
                                << "body" << true;
}

void TestRevisions::unchanged_content_writes_nothing()
{
    QFETCH(QString, title);
    QFETCH(QString, tags);
    QFETCH(QString, body);
    QFETCH(bool, changed);
    StoreFixture fx;
    auto repo = fx.open();
    const Note note = repo->create("Draft");
    const Note stored = repo->update(note.id(), "Draft", "work ideas", "body");
    const int revisions = repo->revisions(note.id()).size();
    // 400 s is past the checkpoint interval. A real change must therefore add exactly one
    // revision, and an unchanged save must add none even though a revision would be due.
    fx.clock.advance_ms(400 * 1000);
    const Note again = repo->update(note.id(), title, tags, body);
    if (changed) {
        QVERIFY(again.updated_at() != stored.updated_at());
        QCOMPARE(repo->revisions(note.id()).size(), revisions + 1);
    } else {
        // An unchanged save returns the earlier note, updated_at included, and nothing is written.
        QCOMPARE(again, stored);
        QCOMPARE(repo->get(note.id()), stored);
        QCOMPARE(repo->revisions(note.id()).size(), revisions);
    }
}

void TestRevisions::changes_are_normalised()
{
    StoreFixture fx;
    auto repo = fx.open();
    const Note note = repo->create("Draft");
    fx.clock.advance_ms(1500);
    // The title is only blanks, so it becomes "Untitled". The tags "#B a, b" lose the hash and
    // case and merge the duplicate, giving "b, a" in order of first appearance. The body keeps its
    // leading and trailing blanks.
    const Note updated =
        repo->update(note.id(), QString::fromUtf16(u" \u2003 "), "#B a, b", "  body kept \n");
    QCOMPARE(updated.title(), QString("Untitled"));
    QCOMPARE(updated.tags(), QString("b, a"));
    QCOMPARE(updated.body(), QString("  body kept \n"));
    // The 1.5 s advance is stamped in whole seconds, so updated_at is one second after creation.
    QCOMPARE(updated.updated_at(), QString("2024-05-01T10:00:01+00:00"));
    QCOMPARE(updated.created_at(), note.created_at());
    QCOMPARE(updated, repo->get(note.id()));
    // Searching a word of the new body finds the note, so the update also reached the search
    // index.
    QCOMPARE(repo->list("kept").size(), 1);
}

// What update hands back is what a later read gives, whatever the texts hold.
void TestRevisions::update_returns_the_stored_note_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("pinned");
    QTest::newRow("plain") << "Plan"
                           << "a body" << false;
    QTest::newRow("pinned") << "Plan"
                            << "a body" << true;
    QTest::newRow("leading byte-order mark")
        << QString::fromUtf16(u"\ufeffPlan") << QString::fromUtf16(u"\ufeffbody") << false;
    QTest::newRow("emoji") << QString::fromUtf16(u"Plan \U0001F600")
                           << QString::fromUtf16(u"\U0001F600 body") << false;
    // The explicit length of 3 keeps the NUL and the "b". Without a length, fromUtf16 would stop
    // at the NUL.
    QTest::newRow("NUL in the body") << "Plan" << QString::fromUtf16(u"a\0b", 3) << false;
    // The literal is split so that "b" does not join the hex escape: one literal "\xd800b" would
    // be read as a single escape.
    QTest::newRow("lone high surrogate in the body") << "Plan"
                                                     << QString::fromUtf16(u"a\xd800"
                                                                           u"b")
                                                     << false;
    // Pairs a lone surrogate in the title with a pinned note, so the returned flag is also checked
    // on that path.
    QTest::newRow("lone low surrogate in the title")
        << QString::fromUtf16(u"Plan\xdc00") << "a body" << true;
    QTest::newRow("reversed pair in the body")
        << "Plan" << QString::fromUtf16(u"\xdc00\xd800") << false;
}

void TestRevisions::update_returns_the_stored_note()
{
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(bool, pinned);
    StoreFixture fx;
    auto repo = fx.open();
    // A body the caller keeps, and one handed over that nobody else holds,
    // which the store lets go during the write and makes again.
    for (const bool handed_over : {false, true}) {
        // Both passes share one repository, so each pass creates its own note.
        const Note note = repo->create("Draft");
        if (pinned)
            repo->set_pinned(note.id(), true);
        fx.clock.advance_ms(1500);
        // The fresh QString built from the data pointer is a separate copy that only this call
        // holds. This exercises the handed-over case named in the comment above.
        const Note updated =
            handed_over ? repo->update(note.id(), title, "b a", QString(body.data(), body.size()))
                        : repo->update(note.id(), title, "b a", body);
        QCOMPARE(updated, repo->get(note.id()));
        // Stored as given where UTF-8 can hold it (a lone surrogate cannot).
        if (!text::has_lone_surrogate(body))
            QCOMPARE(updated.body(), body);
        // The 1.5 s advance moves the stamp into the next second, so a changed note must carry a
        // new updated_at.
        QVERIFY(updated.updated_at() != note.updated_at());
        // pinned() yields an int, so the flag is compared as 0 or 1.
        QCOMPARE(updated.pinned(), int(pinned));
    }
}

// The stored text is compared where it lies, in the UTF-8 form SQLite keeps,
// and must answer as the text read from it would: bytes another program left
// that are not UTF-8 read as U+FFFD.
void TestRevisions::stored_bytes_compared_as_read_data()
{
    QTest::addColumn<QString>("stored");   // hex of the note's stored body
    QTest::addColumn<QString>("revision"); // hex of its newest revision's body
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("revision_taken");
    // The text that the invalid stored body reads back as, with the replacement character in place
    // of the bad byte.
    const QString read = QString::fromUtf16(u"a\ufffdb");
    // The stored and revision columns hold hex that the tests cast to TEXT without any UTF-8
    // check. revision_taken says whether update stores a new revision. No revision is taken when
    // the newest revision's body reads the same as the note's, even when the two hold different
    // bytes.
    QTest::newRow("valid, typed as stored") << "616262"
                                            << "616262"
                                            << "abb" << false << false;
    QTest::newRow("valid, typed otherwise") << "616262"
                                            << "616363"
                                            << "abc" << true << true;
    QTest::newRow("invalid byte, typed as read") << "61FF62"
                                                 << "61FF62" << read << false << false;
    QTest::newRow("invalid bytes read alike as the newest revision") << "61FF62"
                                                                     << "61FE62"
                                                                     << "typed" << true << false;
    // The note holds an invalid byte and the revision holds a real encoding of U+FFFD. Both read
    // as the same text, so the newest revision counts as a duplicate.
    QTest::newRow("invalid byte against the character it reads as") << "61FF62"
                                                                    << "61EFBFBD62"
                                                                    << "typed" << true << false;
    // Here the revision reads as a different character, so a snapshot of the note as read is
    // stored.
    QTest::newRow("invalid byte, newest revision differs") << "61FF62"
                                                           << "61C3BF62"
                                                           << "typed" << true << true;
}

void TestRevisions::stored_bytes_compared_as_read()
{
    QFETCH(QString, stored);
    QFETCH(QString, revision);
    QFETCH(QString, typed);
    QFETCH(bool, changed);
    QFETCH(bool, revision_taken);
    StoreFixture fx;
    auto repo = fx.open();
    const Note note = edited_note(*repo);
    // Only the first-edit revision exists at this point. It gets the given body, tags matching the
    // note's and a stamp far in the past. After this, body bytes alone decide the duplicate check,
    // and the interval has certainly passed.
    raw_exec(fx.file(), "UPDATE note_revisions SET body = CAST(X'" + revision +
                            "' AS TEXT), tags = 'work', created_at = '2000-01-01T00:00:00+00:00'");
    // The raw write bypasses the repository, so get below is the only view of how these bytes
    // read.
    raw_exec(fx.file(), "UPDATE notes SET body = CAST(X'" + stored + "' AS TEXT)");
    const Note as_read = repo->get(note.id());
    fx.clock.advance_ms(1500);
    // Expecting the text as read is no conflict.
    const Note saved = repo->update(note.id(), "Draft", "work", typed,
                                    NoteText{as_read.title(), as_read.tags(), as_read.body()});
    QCOMPARE(saved.body(), typed);
    QCOMPARE(saved.updated_at() != as_read.updated_at(), changed);
    const QList<NoteRevision> revisions = repo->revisions(note.id());
    // The periodic revision stores the pre-update note as read, so its body equals as_read's body,
    // not the raw bytes.
    QCOMPARE(revisions.size(), revision_taken ? 2 : 1);
    if (revision_taken)
        QCOMPARE(revisions.first().body(), as_read.body());
}

void TestRevisions::first_edit_then_quiet()
{
    StoreFixture fx;
    auto repo = fx.open();
    const Note note = repo->create("Fresh");
    fx.clock.advance_ms(2000);
    // The first edit stores the created state, stamped at the time of this update (10:00:02)
    // rather than the creation time.
    repo->update(note.id(), "Fresh", "", "one");
    fx.clock.advance_ms(5000);
    // This save comes 5 s later, well inside the interval, so it adds no revision.
    repo->update(note.id(), "Fresh", "", "two");
    const QList<NoteRevision> revisions = repo->revisions(note.id());
    QCOMPARE(revisions.size(), 1);
    const NoteRevision first = revisions.first();
    QCOMPARE(first.note_id(), note.id());
    QCOMPARE(first.reason(), QString("first edit"));
    QCOMPARE(first.title(), QString("Fresh"));
    QCOMPARE(first.tags(), QString());
    QCOMPARE(first.body(), QString());
    QCOMPARE(first.created_at(), QString("2024-05-01T10:00:02+00:00"));
}

void TestRevisions::checkpoint_interval_data()
{
    // age_ms is measured from the revision's stamp of 10:00:00. The revision was actually taken at
    // 10:00:00.700. At 299999 ms, now is 10:04:59.999, and counting from 10:00:00 gives 299 s,
    // which is not yet due. At 300000 ms the age is exactly 300 s, which is due, whereas counting
    // from .700 would give only 299.3 s. A clock set back gives a negative age and no revision.
    QTest::addColumn<qint64>("age_ms");
    QTest::addColumn<bool>("taken");
    // The newest revision is stamped 10:00:00 but taken at 10:00:00.700.
    QTest::newRow("299 s") << qint64(299000) << false;
    QTest::newRow("just under 300 s") << qint64(299999) << false;
    QTest::newRow("300 s exactly") << qint64(300000) << true;
    QTest::newRow("an hour") << qint64(3600000) << true;
    QTest::newRow("clock set back") << qint64(-600000) << false;
}

void TestRevisions::checkpoint_interval()
{
    QFETCH(qint64, age_ms);
    QFETCH(bool, taken);
    StoreFixture fx;
    auto repo = fx.open();
    const Note note = repo->create("Draft");
    // The first-edit revision is written at .700, but its stamp keeps only whole seconds.
    fx.clock.advance_ms(700);
    repo->update(note.id(), "Draft", "", "before");
    const QDateTime stamped(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::utc());
    fx.clock.set(stamped.addMSecs(age_ms));
    repo->update(note.id(), "Draft", "", "after");
    const QList<NoteRevision> revisions = repo->revisions(note.id());
    QCOMPARE(revisions.size(), taken ? 2 : 1);
    if (taken) {
        QCOMPARE(revisions.first().reason(), QString("autosave"));
        QCOMPARE(revisions.first().body(), QString("before"));
        // The autosave is stamped with the time of the second update, formatted the same way the
        // repository formats every stamp.
        QCOMPARE(revisions.first().created_at(), NoteRepository::_time_stamp(fx.clock.now()));
    }
    QCOMPARE(repo->get(note.id()).body(), QString("after"));
}

void TestRevisions::odd_revision_stamps_data()
{
    // The update runs at 10:00:00 with no clock advance. Stamps that cannot be read count as old,
    // so a revision is taken. For readable stamps, 09:57 is 3 min old and not due, while 09:55 is
    // exactly 5 min and due. 11:56+02:00 is 09:56 UTC, only 4 min old. 09:54:59Z is past 5 min.
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<bool>("taken");
    // Now is 2024-05-01T10:00:00Z.
    QTest::newRow("not a date") << "yesterday" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("no offset, read as UTC, young") << "2024-05-01T09:57:00" << false;
    QTest::newRow("no offset, read as UTC, old") << "2024-05-01T09:55:00" << true;
    QTest::newRow("other offset, young") << "2024-05-01T11:56:00+02:00" << false;
    QTest::newRow("Z form, old") << "2024-05-01T09:54:59Z" << true;
}

void TestRevisions::odd_revision_stamps()
{
    QFETCH(QString, stamp);
    QFETCH(bool, taken);
    StoreFixture fx;
    auto repo = fx.open();
    const Note note = edited_note(*repo);
    // Every revision row gets the stamp; after edited_note there is only the one.
    raw_exec(fx.file(), "UPDATE note_revisions SET created_at = '" + stamp + "'");
    // The body changes, so the stamp's age is the only thing that decides whether a revision is
    // taken.
    repo->update(note.id(), "Draft", "work", "second body");
    QCOMPARE(repo->revisions(note.id()).size(), taken ? 2 : 1);
}

void TestRevisions::checkpoint_skips_duplicate_of_newest()
{
    StoreFixture fx;
    auto repo = fx.open();
    const Note note = edited_note(*repo);
    // A checkpoint with no reason stores "manual". It is stored because the note differs from the
    // empty first-edit revision, although both share one stamp.
    const std::optional<NoteRevision> manual = repo->checkpoint(note.id());
    QVERIFY(manual);
    QCOMPARE(manual->reason(), QString("manual"));
    QCOMPARE(manual->body(), QString("first body"));
    QCOMPARE(repo->revisions(note.id()).first(), *manual);
    fx.clock.advance_ms(600 * 1000);
    // 600 s later the note still equals its newest revision, so the checkpoint returns an empty
    // optional whatever reason it is given.
    QVERIFY(!repo->checkpoint(note.id(), "autosave"));
    // The same holds for the periodic one: the note equals its newest revision.
    repo->update(note.id(), "Draft", "work", "second body");
    // The due autosave would have held the pre-update note, which equals the manual revision, so
    // no revision is added and "manual" stays newest.
    QCOMPARE(repo->revisions(note.id()).size(), 2);
    QCOMPARE(repo->revisions(note.id()).first().reason(), QString("manual"));
}

void TestRevisions::pruning_keeps_fifty()
{
    StoreFixture fx;
    auto repo = fx.open();
    const Note note = repo->create("Busy");
    // Each save is 300 s after the last, so each one is due. The first stores the empty first-edit
    // body and each later one stores the previous body. That gives 51 revisions (empty, then 1 to
    // 50) before pruning.
    for (int i = 1; i <= 51; ++i) {
        fx.clock.advance_ms(300 * 1000);
        repo->update(note.id(), "Busy", "", QString::number(i));
    }
    const QList<NoteRevision> revisions = repo->revisions(note.id());
    QCOMPARE(revisions.size(), 50);
    QCOMPARE(revisions.first().body(), QString("50"));
    QCOMPARE(revisions.last().body(), QString("1")); // the empty first-edit body went
    // Counting rows in the file shows that the pruned revision was deleted, not just left out of
    // the list.
    QCOMPARE(raw_value(fx.file(), "SELECT count(*) FROM note_revisions"), QString("50"));
}

void TestRevisions::same_stamp_orders_by_id()
{
    StoreFixture fx;
    auto repo = fx.open();
    const Note note = edited_note(*repo);
    const NoteRevision first = repo->revisions(note.id()).first();
    // No time has passed, so this save adds no revision. The manual checkpoint that follows shares
    // the first revision's stamp.
    repo->update(note.id(), "Draft", "work", "second");
    const NoteRevision second = repo->checkpoint(note.id(), "manual").value();
    QCOMPARE(second.created_at(), first.created_at());
    // revisions lists the newest first; with equal stamps the higher id comes first.
    QCOMPARE(repo->revisions(note.id()), (QList<NoteRevision>{second, first}));
    // The newest by that order decides the duplicate check.
    QVERIFY(!repo->checkpoint(note.id()));
}

void TestRevisions::missing_ids()
{
    StoreFixture fx;
    auto repo = fx.open();
    // An unknown note has an empty history rather than an error.
    QVERIFY(repo->revisions(7).isEmpty());
    // The lambda fails the test when the call returns normally. Only NotFoundError is caught, so
    // any other exception escapes and also fails the test.
    const auto expect = [](auto call, const QString &message) {
        try {
            call();
            QFAIL("no error");
        } catch (const NotFoundError &error) {
            QCOMPARE(error.message(), message);
        }
    };
    expect([&] { repo->update(7, "t", "", ""); }, "Note 7 does not exist");
    expect([&] { repo->checkpoint(7); }, "Note 7 does not exist");
    // restore_revision takes a revision id, so its message names a revision.
    expect([&] { repo->restore_revision(7); }, "Revision 7 does not exist");
    // The failed calls stored no revision rows.
    QCOMPARE(raw_value(fx.file(), "SELECT count(*) FROM note_revisions"), QString("0"));
}

void TestRevisions::restore_writes_revision_back()
{
    StoreFixture fx;
    auto repo = fx.open();
    const Note note = edited_note(*repo);
    const NoteRevision original = repo->revisions(note.id()).first();
    fx.clock.advance_ms(10 * 1000);
    // Restoring the first-edit revision writes its texts back and stamps updated_at with the time
    // of the restore.
    const Note restored = repo->restore_revision(original.id());
    QCOMPARE(restored.title(), QString("Draft"));
    QCOMPARE(restored.tags(), QString());
    QCOMPARE(restored.body(), QString());
    QCOMPARE(restored.updated_at(), QString("2024-05-01T10:00:10+00:00"));
    QCOMPARE(restored, repo->get(note.id()));
    const QList<NoteRevision> revisions = repo->revisions(note.id());
    QCOMPARE(revisions.size(), 2);
    // Before writing, the restore stores the current note as "before restore". The restored
    // revision itself stays, as the oldest.
    QCOMPARE(revisions.first().reason(), QString("before restore"));
    QCOMPARE(revisions.first().body(), QString("first body"));
    QCOMPARE(revisions.last(), original);
}

void TestRevisions::restore_of_current_content()
{
    StoreFixture fx;
    auto repo = fx.open();
    const Note note = edited_note(*repo);
    // The note equals its newest revision: nothing is stored or written.
    const NoteRevision same = repo->checkpoint(note.id()).value();
    fx.clock.advance_ms(10 * 1000);
    QCOMPARE(repo->restore_revision(same.id()), note);
    QCOMPARE(repo->revisions(note.id()).size(), 2);
    // The note equals an older revision only: the snapshot is stored, the note untouched.
    repo->update(note.id(), "Draft", "work", "second body");
    // 400 s on, the next save is due and stores "second body" as an autosave. The save after it,
    // with no time passed, stores nothing.
    fx.clock.advance_ms(400 * 1000);
    repo->update(note.id(), "Draft", "work", "third body");
    QCOMPARE(repo->revisions(note.id()).first().body(), QString("second body"));
    const Note current = repo->update(note.id(), "Draft", "work", "first body");
    const int count = repo->revisions(note.id()).size();
    fx.clock.advance_ms(1000);
    // The note already holds the revision's texts and is returned untouched. Its newest revision
    // differs from it, though, so the snapshot is still stored.
    QCOMPARE(repo->restore_revision(same.id()), current);
    QCOMPARE(repo->revisions(note.id()).size(), count + 1);
    QCOMPARE(repo->revisions(note.id()).first().reason(), QString("before restore"));
    QCOMPARE(repo->revisions(note.id()).first().body(), QString("first body"));
}

void TestRevisions::restore_of_pruned_oldest()
{
    StoreFixture fx;
    auto repo = fx.open();
    const Note note = repo->create("Busy");
    // With 50 due saves the history sits exactly at the limit: the empty first-edit body, then 1
    // to 49.
    for (int i = 1; i <= 50; ++i) {
        fx.clock.advance_ms(300 * 1000);
        repo->update(note.id(), "Busy", "", QString::number(i));
    }
    QList<NoteRevision> revisions = repo->revisions(note.id());
    QCOMPARE(revisions.size(), 50);
    const NoteRevision oldest = revisions.last();
    fx.clock.advance_ms(1000);
    // The "before restore" snapshot of "50" brings the count to 51, and pruning then drops the
    // oldest revision, the very one being restored.
    const Note restored = repo->restore_revision(oldest.id());
    // The note still receives the pruned revision's body, so its texts were taken before pruning.
    QCOMPARE(restored.body(), oldest.body());
    revisions = repo->revisions(note.id());
    QCOMPARE(revisions.size(), 50);
    QVERIFY(!revisions.contains(oldest));
    QCOMPARE(revisions.first().reason(), QString("before restore"));
    QCOMPARE(revisions.first().body(), QString("50"));
}

// QTEST_APPLESS_MAIN runs the slots without creating a QApplication. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_APPLESS_MAIN(TestRevisions)
#include "tst_revisions.moc"
