#pragma once
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include "ui/pet_motion.h"

namespace velmora::ui {

// Drives the pet sprite: steps frames every 0.14 s, starts a random pose now and then,
// holds the review pose while thinking. The view shows `frameSource`.
class PetSpriteAnimator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool thinking READ thinking WRITE setThinking NOTIFY thinkingChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    // Liveliness 0...1: the frame is drawn more saturated and brighter with it.
    Q_PROPERTY(qreal presenceLevel READ presenceLevel WRITE setPresenceLevel NOTIFY frameChanged)
    Q_PROPERTY(QString action READ action NOTIFY frameChanged)
    Q_PROPERTY(int frameIndex READ frameIndex NOTIFY frameChanged)
    Q_PROPERTY(int ticks READ ticks NOTIFY frameChanged)
    Q_PROPERTY(QString frameSource READ frameSource NOTIFY frameChanged)

public:
    static constexpr int kTickMilliseconds = 140;

    explicit PetSpriteAnimator(QObject* parent = nullptr);

    bool thinking() const { return thinking_; }
    void setThinking(bool thinking);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduceMotion);
    bool running() const { return timer_.isActive(); }
    // Stopping the frames (the pet hidden, motion reduced) leaves a random pose's end in place:
    // the sprite is back in idle when it shows again.
    void setRunning(bool running);
    qreal presenceLevel() const { return presenceLevel_; }
    void setPresenceLevel(qreal presence);
    QString action() const;
    int frameIndex() const { return state_.frameIndex; }
    int ticks() const { return state_.ticks; }
    QString frameSource() const;

    void setRandomSource(PetRandomSource random) { random_ = std::move(random); }
    // Every animator made afterwards starts with this source (tests make poses predictable).
    static void setDefaultRandomSource(PetRandomSource random);
    // Every random pose made afterwards lasts its duration times this (tests shorten the wait).
    static void setPoseDurationScale(double scale);

    Q_INVOKABLE void tick();
    // The random pose's time is up (normally fired by a one-shot timer).
    Q_INVOKABLE void finishRandomPose();

signals:
    void thinkingChanged();
    void reduceMotionChanged();
    void runningChanged();
    void frameChanged();

private:
    TolvaPetSpriteState state_;
    PetRandomSource random_;
    QTimer timer_;
    QTimer poseTimer_;
    bool thinking_ = false;
    bool reduceMotion_ = false;
    qreal presenceLevel_ = 0;
};

}  // namespace velmora::ui
