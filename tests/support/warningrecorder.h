#pragma once

// Records the warnings shown through the dialogs seam, instead of opening a
// modal box, while it lives.

#include "presentation/dialogs.h"

#include <QList>
#include <QString>

namespace test_support {

struct Warning {
    QString title;
    QString text;
};

class WarningRecorder : public Dialogs {
public:
    WarningRecorder() { set_dialogs(this); }
    ~WarningRecorder() override { set_dialogs(nullptr); }
    WarningRecorder(const WarningRecorder &) = delete;
    WarningRecorder &operator=(const WarningRecorder &) = delete;

    void warning(QWidget *parent, const QString &title, const QString &text) override
    {
        parents.append(parent);
        warnings.append({title, text});
    }

    QList<QWidget *> parents;
    QList<Warning> warnings;
};

} // namespace test_support
