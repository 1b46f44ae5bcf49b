#pragma once

// The log lines written while a LogCapture lives, with their categories, for
// tests of what a dropped failure leaves behind. Each line still goes on to
// the handler before it (QtTest's, which prints it). One at a time.

#include <QList>
#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace test_support {

class LogCapture {
public:
    struct Line {
        QtMsgType type;
        QString category;
        QString message;
    };

    LogCapture()
    {
        Q_ASSERT(!current());
        current() = this;
        _previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(_previous);
        current() = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // The warnings of `category` ("scrivelark.app"), as "category: message".
    QStringList warnings(const QString &category) const
    {
        QStringList found;
        for (const Line &line : lines)
            if (line.type == QtWarningMsg && line.category == category)
                found << line.category + QStringLiteral(": ") + line.message;
        return found;
    }
    // Whether a warning of `category` holds `text`.
    bool warned(const QString &category, const QString &text) const
    {
        for (const QString &line : warnings(category))
            if (line.contains(text))
                return true;
        return false;
    }

    QList<Line> lines;

private:
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        LogCapture *capture = current();
        if (!capture)
            return;
        capture->lines.append(
            {type, QString::fromLatin1(context.category ? context.category : ""), message});
        if (capture->_previous)
            capture->_previous(type, context, message);
    }

    QtMessageHandler _previous = nullptr;
};

} // namespace test_support
