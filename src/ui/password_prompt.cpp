#include "password_prompt.h"

#include <QMetaObject>
#include <algorithm>

namespace velmora::ui {

PasswordPrompt::PasswordPrompt(QObject* parent) : QObject(parent) {}

PasswordPrompt::~PasswordPrompt() {
    std::unique_lock lock(mutex_);
    closing_ = true;
    answered_.notify_all();
    // A worker woken in ask() still reads this object: it must be gone from it before the
    // QObject part is taken apart (the program quitting while the gate asks).
    answered_.wait(lock, [this] { return askers_ == 0; });
}

std::optional<std::string> PasswordPrompt::ask(std::string_view reason) {
    std::unique_lock lock(mutex_);
    if (closing_) return std::nullopt;
    ++askers_;
    waiting_ = true;
    hasAnswer_ = false;
    reason_ = QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size()));
    QMetaObject::invokeMethod(this, &PasswordPrompt::waitingChanged, Qt::QueuedConnection);
    answered_.wait(lock, [this] { return hasAnswer_ || closing_; });
    waiting_ = false;
    std::optional<std::string> password = closing_ ? std::nullopt : std::move(answer_);
    answer_.reset();
    hasAnswer_ = false;
    if (!closing_) QMetaObject::invokeMethod(this, &PasswordPrompt::waitingChanged, Qt::QueuedConnection);
    if (--askers_ == 0 && closing_) answered_.notify_all();
    return password;
}

bool PasswordPrompt::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

QString PasswordPrompt::reason() const {
    std::lock_guard lock(mutex_);
    return reason_;
}

void PasswordPrompt::submit(const QString& password) { answer(password.toStdString()); }

void PasswordPrompt::cancel() { answer(std::nullopt); }

void PasswordPrompt::answer(std::optional<std::string> password) {
    std::lock_guard lock(mutex_);
    if (!waiting_ || hasAnswer_) return;
    answer_ = std::move(password);
    hasAnswer_ = true;
    answered_.notify_all();
}

}  // namespace velmora::ui
