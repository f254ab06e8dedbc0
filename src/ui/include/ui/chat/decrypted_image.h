#pragma once
#include <QByteArray>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace velmora::ui::chat {

// Draws image bytes held only in memory (a decrypted generated image), scaled to fit; the
// bytes and the decoded pixels go when the bytes are cleared.
class DecryptedImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QByteArray bytes READ bytes WRITE setBytes NOTIFY bytesChanged)
    Q_PROPERTY(bool decoded READ decoded NOTIFY bytesChanged)

public:
    explicit DecryptedImage(QQuickItem* parent = nullptr);

    const QByteArray& bytes() const { return bytes_; }
    void setBytes(const QByteArray& bytes);
    bool decoded() const { return !image_.isNull(); }
    void paint(QPainter* painter) override;

signals:
    void bytesChanged();

private:
    QByteArray bytes_;
    QImage image_;
};

}  // namespace velmora::ui::chat
