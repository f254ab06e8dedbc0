import QtQuick
import Velmora.Ui

// The profile page's value-over-label tiles: the value in bold body type, 12 points inside.
SourceStatsGrid {
    minimumTileWidth: 132
    valueFont: Theme.rounded(Theme.uiBody.pixelSize, Font.Bold)
    labelFont: Theme.uiSmall
    tilePadding: 12
}
