#include "slow_swing.h"

#include <QEasingCurve>
#include <algorithm>
#include <cmath>

namespace velmora::ui {

SlowSwing::SlowSwing(QObject* parent) : QObject(parent) {
    timer_.setInterval(interval_);
    connect(&timer_, &QTimer::timeout, this, &SlowSwing::step);
}

void SlowSwing::setDuration(int duration) {
    duration = std::max(1, duration);
    if (duration_ == duration) return;
    duration_ = duration;
    emit durationChanged();
}

void SlowSwing::setSteps(int steps) {
    steps = std::max(1, steps);
    if (steps_ == steps) return;
    steps_ = steps;
    emit stepsChanged();
}

void SlowSwing::setInterval(int interval) {
    interval = interval <= 0 ? 0 : std::max(interval, 1000 / kMostStepsPerSecond);
    if (interval_ == interval) return;
    const bool wasTicking = ticking();
    interval_ = interval;
    timer_.setInterval(interval_);
    timer_.stop();
    emit intervalChanged();
    updateClock(wasTicking);
}

void SlowSwing::setRunning(bool running) {
    if (running_ == running) return;
    const bool wasTicking = ticking();
    running_ = running;
    carried_ = 0;
    clock_.restart();
    if (!running_) setValue(0);
    emit runningChanged();
    updateClock(wasTicking);
}

void SlowSwing::setPaused(bool paused) {
    if (paused_ == paused) return;
    const bool wasTicking = ticking();
    paused_ = paused;
    if (running_) {
        if (paused_) {
            carried_ += clock_.elapsed();
        } else {
            clock_.restart();
        }
    }
    emit pausedChanged();
    updateClock(wasTicking);
}

qreal SlowSwing::valueAt(qint64 elapsed, int duration, int steps) {
    duration = std::max(1, duration);
    steps = std::max(1, steps);
    const qint64 period = 2 * qint64(duration);
    const qint64 into = ((elapsed % period) + period) % period;
    const qreal way = into < duration ? qreal(into) / duration : qreal(period - into) / duration;
    static const QEasingCurve easing(QEasingCurve::InOutQuad);
    return std::round(easing.valueForProgress(way) * steps) / steps;
}

void SlowSwing::step() {
    if (ticking()) setValue(valueAt(carried_ + clock_.elapsed(), duration_, steps_));
}

void SlowSwing::updateClock(bool wasTicking) {
    if (ticking() && interval_ > 0) {
        if (!timer_.isActive()) timer_.start();
    } else {
        timer_.stop();
    }
    if (ticking() != wasTicking) emit tickingChanged();
}

void SlowSwing::setValue(qreal value) {
    if (qFuzzyCompare(value_ + 1, value + 1)) return;
    value_ = value;
    emit valueChanged();
}

}  // namespace velmora::ui
