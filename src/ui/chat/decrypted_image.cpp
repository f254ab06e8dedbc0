#include "ui/chat/decrypted_image.h"

#include <QPainter>

namespace velmora::ui::chat {

DecryptedImage::DecryptedImage(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void DecryptedImage::setBytes(const QByteArray& bytes) {
    if (bytes_ == bytes) return;
    bytes_ = bytes;
    image_ = bytes_.isEmpty() ? QImage() : QImage::fromData(bytes_);
    update();
    emit bytesChanged();
}

void DecryptedImage::paint(QPainter* painter) {
    if (image_.isNull()) return;
    const QSizeF fitted = QSizeF(image_.size()).scaled(size(), Qt::KeepAspectRatio);
    const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image_);
}

}  // namespace velmora::ui::chat
