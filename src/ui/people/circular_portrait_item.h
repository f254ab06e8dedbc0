#pragma once
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora::ui::people {

// A portrait scaled to fill the item and clipped to a circle. The source is a data URL the
// controller made ("data:image/...;base64,..."); anything else, or bytes that do not decode,
// leave the item empty (isReady false), so the avatar shows its initials instead.
class CircularPortraitItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool isReady READ isReady NOTIFY sourceChanged)

public:
    explicit CircularPortraitItem(QQuickItem* parent = nullptr);

    QString source() const { return source_; }
    void setSource(const QString& source);
    bool isReady() const { return !image_.isNull(); }
    void paint(QPainter* painter) override;

signals:
    void sourceChanged();

private:
    QString source_;
    QImage image_;
};

}  // namespace velmora::ui::people
