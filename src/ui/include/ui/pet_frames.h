#pragma once
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace velmora::ui {

inline constexpr int kPetSheetColumns = 8;
inline constexpr int kPetSheetRows = 9;

// The cell at row/column of a sheet of the given pixel size, clamped to the grid; the
// remainder of a size that is not a multiple of the grid is never shown.
QRect petCellRect(QSize sheetSize, int row, int column);

// The pet's liveliness in 0...1 comes in this many steps above 0 (the frame is drawn anew for each).
inline constexpr int kPetPresenceSteps = 20;
// The step of a presence level (0 for none), and the level a step stands for.
int petPresenceStep(double presence);
inline double petPresenceOfStep(int step) { return double(step) / kPetPresenceSteps; }
// The frame as a lively pet looks: saturation times 1 + 0.2 presence and brightness raised by
// 0.025 presence, as a colour adjustment of every pixel (transparent ones stay so).
QImage livelyPetFrame(const QImage& frame, double presence);

// Cuts pet frames out of the sprite sheet and keeps them for the life of the process.
// A missing sheet gives the brand mark, or an empty 192x208 image; fallbacks are not kept.
class TolvaPetFrameRenderer {
public:
    static QImage frame(int row, int column);
    static int cachedFrameCount();
    // Tests point the renderer at other sheets; an empty path means "no such asset".
    static void setAssetPathsForTesting(const QString& sheetPath, const QString& brandMarkPath);
};

}  // namespace velmora::ui
