// A list's places held as numbers order their rows as the texts they stand
// for do, as SQLite orders them: the held form is checked against the texts.

#include "app/listplaces.h"

#include <QtTest>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Place {
    qint64 id;
    int pinned;
    std::string key;
};

// The list order from the texts: pinned first, then the key's UTF-8 bytes,
// then the id, each descending.
bool text_before(const Place &a, const Place &b)
{
    return std::tie(a.pinned, a.key, a.id) > std::tie(b.pinned, b.key, b.id);
}

// Stamps in the store's form and near misses of it, which are kept as text.
const std::vector<std::string> KEYS = {
    "2026-05-26T22:12:56+00:00",
    "2026-05-26T22:12:57+00:00",
    "2026-05-27T00:00:00+00:00",
    "2025-12-31T23:59:59+00:00",
    "0000-00-00T00:00:00+00:00",
    "9999-99-99T99:99:99+00:00",
    "2026-05-26T22:12:56Z",
    "2026-05-26T22:12:56+01:00",
    "2026-05-26 22:12:56+00:00",
    "2026-05-26T22:12:56+00:000",
    "2026-05-26T22:12:5",
    "",
    "z",
    "2026-05-26T22:12:56+00:00\xc3\xa9",
    "\xef\xbc\xa1",
};

} // namespace

class TestListPlaces : public QObject {
    Q_OBJECT
private slots:
    void stamps_data();
    void stamps();
    void order_is_the_text_order();
    void insertion_row_leaves_out_the_row_moved();
    void starts_with();
};

void TestListPlaces::stamps_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("number");
    QTest::newRow("the store's form") << "2026-05-26T22:12:56+00:00" << true;
    QTest::newRow("digits beyond a date") << "9999-99-99T99:99:99+00:00" << true;
    QTest::newRow("Z for the zone") << "2026-05-26T22:12:56Z" << false;
    QTest::newRow("another zone") << "2026-05-26T22:12:56+01:00" << false;
    QTest::newRow("a space for T") << "2026-05-26 22:12:56+00:00" << false;
    QTest::newRow("a letter for a digit") << "2026-05-2xT22:12:56+00:00" << false;
    QTest::newRow("longer") << "2026-05-26T22:12:56+00:000" << false;
    QTest::newRow("empty") << "" << false;
}

// A stamp in the store's form is held as a number and gives its text back.
void TestListPlaces::stamps()
{
    QFETCH(QString, key);
    QFETCH(bool, number);
    const std::string text = key.toStdString();
    const qint64 held = ListPlaces::stamp_number(text);
    QCOMPARE(held >= 0, number);
    if (number)
        QCOMPARE(ListPlaces::stamp_text(held), text);
    ListPlaces places;
    places.append(7, 1, text);
    QCOMPARE(places.sort_key(0), key);
    QCOMPARE(places.pinned(0), 1);
    QCOMPARE(places.id(0), 7);
}

// Every pair of places, in either form, pinned or not, with equal or
// different ids, is ordered as their texts are.
void TestListPlaces::order_is_the_text_order()
{
    std::vector<Place> all;
    qint64 id = 0;
    for (const std::string &key : KEYS)
        for (int pinned = 0; pinned < 2; ++pinned)
            for (int copy = 0; copy < 2; ++copy)
                all.push_back({++id % 3, pinned, key});
    ListPlaces places;
    for (const Place &place : all)
        places.append(place.id, place.pinned, place.key);
    for (std::size_t a = 0; a < all.size(); ++a)
        for (std::size_t b = 0; b < all.size(); ++b) {
            const bool held =
                places.before(places.order(a), places.id(a), places.order(b), places.id(b));
            if (held != text_before(all[a], all[b]))
                QFAIL(qPrintable(QStringLiteral("%1/%2/%3 against %4/%5/%6")
                                     .arg(all[a].pinned)
                                     .arg(QString::fromStdString(all[a].key))
                                     .arg(all[a].id)
                                     .arg(all[b].pinned)
                                     .arg(QString::fromStdString(all[b].key))
                                     .arg(all[b].id)));
        }

    // Inserted one by one where insertion_row says, they end in the text order.
    std::vector<Place> sorted = all;
    std::sort(sorted.begin(), sorted.end(), text_before);
    ListPlaces built;
    for (const Place &place : all) {
        const ListPlaces::Order order = built.order_of(place.pinned, place.key);
        built.insert(built.insertion_row(order, place.id), place.id, order);
    }
    QCOMPARE(built.size(), sorted.size());
    for (std::size_t row = 0; row < sorted.size(); ++row) {
        QCOMPARE(built.id(row), sorted[row].id);
        QCOMPARE(built.pinned(row), sorted[row].pinned);
        QCOMPARE(built.sort_key(row), QString::fromStdString(sorted[row].key));
    }
}

// A row moved to its new place is counted nowhere while its place is found.
void TestListPlaces::insertion_row_leaves_out_the_row_moved()
{
    ListPlaces places;
    for (int minute = 5; minute >= 1; --minute)
        places.append(minute, 0,
                      QStringLiteral("2026-01-01T00:0%1:00+00:00").arg(minute).toStdString());
    // Row 3 (id 2) becomes the newest, then the oldest.
    const ListPlaces::Order newest = places.order_of(0, "2026-01-01T00:09:00+00:00");
    QCOMPARE(places.insertion_row(newest, 2, 3), std::size_t(0));
    places.set_order(3, newest);
    places.move(3, 0);
    QCOMPARE(places.ids(), (ListPlaces::Ids{2, 5, 4, 3, 1}));
    const ListPlaces::Order oldest = places.order_of(0, "2025-01-01T00:00:00+00:00");
    QCOMPARE(places.insertion_row(oldest, 2, 0), std::size_t(4));
    places.set_order(0, oldest);
    places.move(0, 4);
    QCOMPARE(places.ids(), (ListPlaces::Ids{5, 4, 3, 1, 2}));
    QCOMPARE(places.sort_key(4), QStringLiteral("2025-01-01T00:00:00+00:00"));
}

// A list read apart takes the place of the rows read first only when it
// begins with them, key for key.
void TestListPlaces::starts_with()
{
    ListPlaces whole;
    whole.append(3, 1, "2026-01-01T00:00:03+00:00");
    whole.append(9, 0, "odd key");
    whole.append(1, 0, "2026-01-01T00:00:01+00:00");
    ListPlaces first;
    QVERIFY(whole.starts_with(first));
    first.append(3, 1, "2026-01-01T00:00:03+00:00");
    first.append(9, 0, "odd key");
    QVERIFY(whole.starts_with(first));
    first.append(1, 0, "2026-01-01T00:00:01+00:00");
    QVERIFY(whole.starts_with(first));
    first.append(0, 0, "2026-01-01T00:00:00+00:00");
    QVERIFY(!whole.starts_with(first));

    const auto differs = [&whole](int pinned, const std::string &key) {
        ListPlaces other;
        other.append(3, 1, "2026-01-01T00:00:03+00:00");
        other.append(9, pinned, key);
        return !whole.starts_with(other);
    };
    QVERIFY(!differs(0, "odd key"));
    QVERIFY(differs(1, "odd key"));
    QVERIFY(differs(0, "odd kez"));
    QVERIFY(differs(0, "2026-01-01T00:00:02+00:00"));
    ListPlaces moved;
    moved.append(9, 0, "odd key");
    QVERIFY(!whole.starts_with(moved));
}

QTEST_GUILESS_MAIN(TestListPlaces)
#include "tst_listplaces.moc"
