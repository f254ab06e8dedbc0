#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace velmora::ui {

// A decoration's endless slow swing: `value` eases in and out from 0 to 1 over `duration`
// milliseconds, back to 0 over as long again, and so on. It moves in `steps` steps each way,
// looking at its clock every `interval` milliseconds (at most kMostStepsPerSecond times a
// second), and changes only when the step does, so a slow drift or breath asks for the few
// frames the eye can tell apart instead of one every refresh. With an interval of 0 it looks
// only when step() is called: a swing beside another motion steps with it, in the same frames.
// Not running, it rests at 0; paused (its window cannot be seen), it holds where it is.
class SlowSwing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(int steps READ steps WRITE setSteps NOTIFY stepsChanged)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)
    Q_PROPERTY(qreal value READ value NOTIFY valueChanged)
    // Whether its clock runs (running and not paused).
    Q_PROPERTY(bool ticking READ ticking NOTIFY tickingChanged)

public:
    static constexpr int kMostStepsPerSecond = 12;

    explicit SlowSwing(QObject* parent = nullptr);

    int duration() const { return duration_; }
    void setDuration(int duration);
    int steps() const { return steps_; }
    void setSteps(int steps);
    int interval() const { return interval_; }
    void setInterval(int interval);
    bool running() const { return running_; }
    void setRunning(bool running);
    bool paused() const { return paused_; }
    void setPaused(bool paused);
    qreal value() const { return value_; }
    bool ticking() const { return running_ && !paused_; }

    // Moves to where the clock says now, if it runs.
    Q_INVOKABLE void step();

    // The value `elapsed` milliseconds into the swing, in whole steps.
    static qreal valueAt(qint64 elapsed, int duration, int steps);

signals:
    void durationChanged();
    void stepsChanged();
    void intervalChanged();
    void runningChanged();
    void pausedChanged();
    void valueChanged();
    void tickingChanged();

private:
    void updateClock(bool wasTicking);
    void setValue(qreal value);

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 carried_ = 0;  // milliseconds swung before the last pause
    int duration_ = 1000;
    int steps_ = 10;
    int interval_ = 1000 / kMostStepsPerSecond;
    bool running_ = false;
    bool paused_ = false;
    qreal value_ = 0;
};

}  // namespace velmora::ui
