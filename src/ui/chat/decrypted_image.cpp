#include "ui/chat/decrypted_image.h"

#include <QPainter>
#include <QPainterPath>

#include "app/worker.h"

namespace velmora::ui::chat {

DecryptedImage::DecryptedImage(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void DecryptedImage::setBytes(const QByteArray& bytes) {
    if (bytes_ == bytes) return;
    bytes_ = bytes;
    const quint64 generation = ++generation_;
    emit bytesChanged();
    if (bytes_.isEmpty()) {
        apply(QImage(), generation);
        return;
    }
    decoding_ = true;
    emit decodedChanged();
    // Run here once decoded; not at all once this item is gone.
    QtConcurrent::run(app::workerPool(), [bytes] { return QImage::fromData(bytes); })
        .then(this, [this, generation](QImage image) { apply(std::move(image), generation); });
}

void DecryptedImage::apply(QImage image, quint64 generation) {
    if (generation != generation_) return;
    image_ = std::move(image);
    decoding_ = false;
    update();
    emit decodedChanged();
}

void DecryptedImage::setCornerRadius(qreal radius) {
    if (qFuzzyCompare(cornerRadius_ + 1, radius + 1)) return;
    cornerRadius_ = radius;
    update();
    emit cornerRadiusChanged();
}

void DecryptedImage::paint(QPainter* painter) {
    if (image_.isNull()) return;
    const QSizeF fitted = QSizeF(image_.size()).scaled(size(), Qt::KeepAspectRatio);
    const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (cornerRadius_ <= 0) {
        painter->drawImage(target, image_);
        return;
    }
    // Filled through the rounded shape with the picture as its brush: smooth edges, unlike a clip.
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, width(), height()), cornerRadius_, cornerRadius_);
    QPainterPath picture;
    picture.addRect(target);
    QBrush brush(image_);
    brush.setTransform(QTransform::fromTranslate(target.x(), target.y())
                           .scale(target.width() / image_.width(), target.height() / image_.height()));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawPath(rounded.intersected(picture));
}

}  // namespace velmora::ui::chat
