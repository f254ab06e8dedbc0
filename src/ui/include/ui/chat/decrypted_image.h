#pragma once
#include <QByteArray>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace velmora::ui::chat {

// Draws image bytes held only in memory (a decrypted generated image), scaled to fit; the
// bytes and the decoded pixels go when the bytes are cleared. The bytes are decoded on a
// worker: a large picture would hold the frame.
class DecryptedImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QByteArray bytes READ bytes WRITE setBytes NOTIFY bytesChanged)
    Q_PROPERTY(bool decoded READ decoded NOTIFY decodedChanged)
    // Bytes were given and are still being decoded.
    Q_PROPERTY(bool decoding READ decoding NOTIFY decodedChanged)
    // The picture is cut to the item's rounded corners (a Rectangle's clip would leave them square).
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)

public:
    explicit DecryptedImage(QQuickItem* parent = nullptr);

    const QByteArray& bytes() const { return bytes_; }
    void setBytes(const QByteArray& bytes);
    Q_INVOKABLE void clear() { setBytes({}); }
    bool decoded() const { return !image_.isNull(); }
    bool decoding() const { return decoding_; }
    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal radius);
    void paint(QPainter* painter) override;

signals:
    void bytesChanged();
    void decodedChanged();
    void cornerRadiusChanged();

private:
    void apply(QImage image, quint64 generation);

    QByteArray bytes_;
    QImage image_;
    bool decoding_ = false;
    qreal cornerRadius_ = 0;
    quint64 generation_ = 0;  // a decode finishing after newer bytes is dropped
};

}  // namespace velmora::ui::chat
