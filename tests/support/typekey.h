#pragma once

// A key typed as a user types it: Qt delivers keys to the open popup first
// (which passes what it does not use on to the widget it completes), else to
// the focused widget.

#include <QApplication>
#include <QKeySequence>
#include <QString>
#include <QtTest>

namespace test_support {

// `name` is one character, typed as text, or a key in portable form ("Down",
// "Return", "Ctrl+S").
inline void type_key(const QString &name)
{
    QWidget *target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::focusWidget();
    QVERIFY2(target, "no widget takes keys");
    if (name.size() == 1) {
        QTest::keyClicks(target, name);
        return;
    }
    const QKeySequence key = QKeySequence::fromString(name, QKeySequence::PortableText);
    QVERIFY2(!key.isEmpty(), qPrintable(name));
    QTest::keyClick(target, key[0].key(), key[0].keyboardModifiers());
}

} // namespace test_support
