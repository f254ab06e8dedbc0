#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::ui {

// Carries the computer's login password from the lock gate to the device authenticator, which asks
// for it on a worker thread and waits until the user submits it or keeps the app locked.
class PasswordPrompt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The program owns the password prompt")
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged)
    Q_PROPERTY(QString reason READ reason NOTIFY waitingChanged)

public:
    explicit PasswordPrompt(QObject* parent = nullptr);
    ~PasswordPrompt() override;

    // Called off the main thread; blocks until an answer. nullopt: the user kept it locked.
    std::optional<std::string> ask(std::string_view reason);

    bool waiting() const;
    QString reason() const;

    Q_INVOKABLE void submit(const QString& password);
    Q_INVOKABLE void cancel();

signals:
    void waitingChanged();

private:
    void answer(std::optional<std::string> password);

    mutable std::mutex mutex_;
    std::condition_variable answered_;
    bool waiting_ = false;
    bool closing_ = false;
    QString reason_;
    std::optional<std::string> answer_;
    bool hasAnswer_ = false;
    int askers_ = 0;  // ask() calls not yet returned; the destructor waits for them
};

}  // namespace velmora::ui
