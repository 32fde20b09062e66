#pragma once
// Shows a StoreSummary as plain text lines in the faceplate's colours.
#include "ui/StoreSummary.h"

#include <QWidget>

class QLabel;

namespace tw {

class StoreSummaryView : public QWidget {
    Q_OBJECT
public:
    enum class Size { large, compact };
    explicit StoreSummaryView(Size size, QWidget *parent = nullptr);

    void setSummary(const StoreSummary &summary);
    const StoreSummary &summary() const { return summary_; }

private:
    StoreSummary summary_;
    QLabel *zoneTitle_;
    QLabel *volume_;
    QLabel *input_;
    QLabel *statusLine_;
    QLabel *error_;
};

} // namespace tw
