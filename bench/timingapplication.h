#pragma once
// Shared by the benchmarks that watch the window: the application object that times every event,
// and the median of a set of figures.

#include "platform/tapplication.h"

#include <QElapsedTimer>
#include <QList>

#include <algorithm>

// The window stands still for as long as one event takes to deliver: keep the longest.
class TimingApplication : public TApplication
{
public:
    using TApplication::TApplication;
    qint64 longestNs = 0;
    bool notify(QObject *receiver, QEvent *event) override
    {
        QElapsedTimer t;
        t.start();
        const bool handled = TApplication::notify(receiver, event);
        longestNs = std::max(longestNs, t.nsecsElapsed());
        return handled;
    }
};

inline double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}
