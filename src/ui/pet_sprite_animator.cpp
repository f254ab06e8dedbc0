#include "pet_sprite_animator.h"

#include "ui/pet_frames.h"

namespace velmora::ui {
namespace {
PetRandomSource& defaultRandom() {
    static PetRandomSource source = systemPetRandomSource();
    return source;
}
double& poseDurationScale() {
    static double scale = 1;
    return scale;
}
}  // namespace

PetSpriteAnimator::PetSpriteAnimator(QObject* parent) : QObject(parent), random_(defaultRandom()) {
    timer_.setInterval(kTickMilliseconds);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &PetSpriteAnimator::tick);
    poseTimer_.setSingleShot(true);
    connect(&poseTimer_, &QTimer::timeout, this, &PetSpriteAnimator::finishRandomPose);
    state_.setThinking(false);
}

void PetSpriteAnimator::setDefaultRandomSource(PetRandomSource random) { defaultRandom() = std::move(random); }

void PetSpriteAnimator::setPoseDurationScale(double scale) { poseDurationScale() = scale; }

void PetSpriteAnimator::setThinking(bool thinking) {
    if (thinking_ == thinking) return;
    thinking_ = thinking;
    state_.setThinking(thinking);
    emit thinkingChanged();
    emit frameChanged();
}

void PetSpriteAnimator::setReduceMotion(bool reduceMotion) {
    if (reduceMotion_ == reduceMotion) return;
    reduceMotion_ = reduceMotion;
    emit reduceMotionChanged();
}

void PetSpriteAnimator::setRunning(bool running) {
    if (running == timer_.isActive()) return;
    if (running) {
        timer_.start();
    } else {
        timer_.stop();
    }
    emit runningChanged();
}

void PetSpriteAnimator::setPresenceLevel(qreal presence) {
    if (qFuzzyCompare(presenceLevel_ + 1, presence + 1)) return;
    const QString before = frameSource();
    presenceLevel_ = presence;
    if (frameSource() != before) emit frameChanged();
}

QString PetSpriteAnimator::action() const { return QString::fromStdString(actionName(state_.action)); }

QString PetSpriteAnimator::frameSource() const {
    const QString cell = QStringLiteral("image://pet/%1-%2").arg(poseOf(state_.action).spriteRow).arg(state_.frameIndex);
    const int step = petPresenceStep(presenceLevel_);
    return step == 0 ? cell : cell + QStringLiteral("-%1").arg(step);
}

void PetSpriteAnimator::tick() {
    if (reduceMotion_) return;
    if (state_.advance(thinking_, random_)) {
        poseTimer_.start(static_cast<int>(poseOf(state_.action).duration * 1000 * poseDurationScale()));
    }
    emit frameChanged();
}

void PetSpriteAnimator::finishRandomPose() {
    state_.finishRandomPose(thinking_);
    emit frameChanged();
}

}  // namespace velmora::ui
