#include "ui/pet_frames.h"

#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <algorithm>
#include <cmath>

namespace velmora::ui {
namespace {

constexpr QSize kFallbackSize{192, 208};
// The sheet is drawn as vectors; this is the pixel size it is rasterised at once.
constexpr QSize kSheetPixels{192 * kPetSheetColumns, 208 * kPetSheetRows};

struct FrameStore {
    QMutex mutex;
    QHash<QString, QImage> cache;
    QString sheetPath = QStringLiteral(":/Velmora/Ui/assets/TolvaPetSpritesheet.svg");
    QString brandMarkPath = QStringLiteral(":/Velmora/Ui/assets/TolvaBrandMark.svg");
    QImage sheet;
    bool sheetLoaded = false;
};

FrameStore& store() {
    static FrameStore instance;
    return instance;
}

QImage readImage(const QString& path, QSize scaledTo) {
    if (path.isEmpty()) return {};
    QImageReader reader(path);
    if (scaledTo.isValid() && reader.format() == "svg") reader.setScaledSize(scaledTo);
    return reader.read();
}

QImage fallback(const FrameStore& frames) {
    QImage mark = readImage(frames.brandMarkPath, {});
    if (!mark.isNull()) return mark;
    QImage empty(kFallbackSize, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    return empty;
}

}  // namespace

int petPresenceStep(double presence) {
    return std::clamp(static_cast<int>(std::lround(presence * kPetPresenceSteps)), 0, kPetPresenceSteps);
}

QImage livelyPetFrame(const QImage& frame, double presence) {
    if (presence <= 0 || frame.isNull()) return frame;
    const double saturation = 1 + 0.2 * presence;
    const double brightness = 0.025 * presence * 255;
    QImage lively = frame.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < lively.height(); ++y) {
        auto* pixel = reinterpret_cast<QRgb*>(lively.scanLine(y));
        for (int x = 0; x < lively.width(); ++x) {
            const QRgb colour = pixel[x];
            if (qAlpha(colour) == 0) continue;
            const double red = qRed(colour), green = qGreen(colour), blue = qBlue(colour);
            // Saturation moves each channel away from the pixel's luminance (Rec. 709 weights).
            const double luminance = 0.2126 * red + 0.7152 * green + 0.0722 * blue;
            const auto adjust = [&](double channel) {
                return std::clamp(static_cast<int>(std::lround(luminance + (channel - luminance) * saturation + brightness)),
                                  0, 255);
            };
            pixel[x] = qRgba(adjust(red), adjust(green), adjust(blue), qAlpha(colour));
        }
    }
    return lively.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QRect petCellRect(QSize sheetSize, int row, int column) {
    const int cellWidth = sheetSize.width() / kPetSheetColumns;
    const int cellHeight = sheetSize.height() / kPetSheetRows;
    const int clampedRow = std::clamp(row, 0, kPetSheetRows - 1);
    const int clampedColumn = std::clamp(column, 0, kPetSheetColumns - 1);
    return {clampedColumn * cellWidth, clampedRow * cellHeight, cellWidth, cellHeight};
}

QImage TolvaPetFrameRenderer::frame(int row, int column) {
    FrameStore& frames = store();
    QMutexLocker lock(&frames.mutex);
    const QString key = QString::number(row) + QLatin1Char('-') + QString::number(column);
    if (const auto found = frames.cache.constFind(key); found != frames.cache.constEnd()) return *found;
    if (!frames.sheetLoaded) {
        frames.sheet = readImage(frames.sheetPath, kSheetPixels);
        frames.sheetLoaded = !frames.sheet.isNull();
    }
    if (!frames.sheetLoaded) return fallback(frames);
    const QRect cell = petCellRect(frames.sheet.size(), row, column);
    if (cell.isEmpty()) return fallback(frames);
    QImage cut = frames.sheet.copy(cell);
    if (cut.isNull()) return fallback(frames);
    frames.cache.insert(key, cut);
    return cut;
}

int TolvaPetFrameRenderer::cachedFrameCount() {
    QMutexLocker lock(&store().mutex);
    return static_cast<int>(store().cache.size());
}

void TolvaPetFrameRenderer::setAssetPathsForTesting(const QString& sheetPath, const QString& brandMarkPath) {
    FrameStore& frames = store();
    QMutexLocker lock(&frames.mutex);
    frames.cache.clear();
    frames.sheet = {};
    frames.sheetLoaded = false;
    frames.sheetPath = sheetPath;
    frames.brandMarkPath = brandMarkPath;
}

}  // namespace velmora::ui
