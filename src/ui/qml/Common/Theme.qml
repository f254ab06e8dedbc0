pragma Singleton
import QtQuick

// The one palette, type scale and metrics of every screen.
QtObject {
    readonly property color backgroundTop: Qt.rgba(0.976, 0.973, 0.969, 1)
    readonly property color backgroundMiddle: Qt.rgba(0.988, 0.978, 0.981, 1)
    readonly property color backgroundBottom: Qt.rgba(0.969, 0.98, 0.976, 1)
    readonly property color accent: Qt.rgba(0.914, 0.341, 0.51, 1)
    readonly property color accentSoft: Qt.rgba(1.0, 0.667, 0.867, 1)
    readonly property color clay: Qt.rgba(0.788, 0.247, 0.439, 1)
    readonly property color midnight: Qt.rgba(0.027, 0.031, 0.035, 1)
    readonly property color wine: Qt.rgba(0.267, 0.09, 0.2, 1)
    readonly property color mint: Qt.rgba(0.157, 0.498, 0.486, 1)
    readonly property color gold: Qt.rgba(0.706, 0.482, 0.169, 1)
    readonly property color secondary: Qt.rgba(0.92, 0.91, 0.94, 1)
    readonly property color tertiary: Qt.rgba(0.88, 0.86, 0.91, 1)
    readonly property color ink: midnight
    readonly property color mutedInk: Qt.rgba(0.408, 0.392, 0.412, 1)
    readonly property color card: Qt.rgba(1, 1, 1, 0.94)
    readonly property color stroke: withOpacity(ink, 0.12)
    readonly property color pillFill: Qt.rgba(1, 1, 1, 0.92)
    readonly property color brandFill: accent
    readonly property color userBubble: accent
    readonly property color assistantBubble: Qt.rgba(1, 1, 1, 0.98)
    readonly property color assistantTint: Qt.rgba(0.98, 0.92, 0.95, 1)
    readonly property color assistantTintStrong: Qt.rgba(0.95, 0.84, 0.9, 1)
    readonly property color composerSurface: Qt.rgba(1, 1, 1, 0.94)
    readonly property color composerStroke: Qt.rgba(0.93, 0.85, 0.9, 1)
    readonly property color shadow: withOpacity(ink, 0.08)
    readonly property color careWarm: Qt.rgba(0.85, 0.55, 0.47, 1)
    // The profile page's destructive actions (Delete, Forget, Clear local copy).
    readonly property color destructive: Qt.rgba(0.82, 0.17, 0.31, 1)
    readonly property color systemGreen: Qt.rgba(0.2, 0.66, 0.33, 1)
    readonly property color systemBlue: Qt.rgba(0.0, 0.48, 1.0, 1)
    readonly property color white: Qt.rgba(1, 1, 1, 1)

    // Stops of the two gradients: [position, colour] pairs, read by the views that draw them.
    readonly property var careSpectrumStops: [[0.0, accent], [0.76, accent], [0.91, clay], [1.0, mint]]
    readonly property var storyFillStops: [[0.0, midnight], [0.5, wine], [1.0, Qt.rgba(0.1, 0.25, 0.24, 1)]]

    // Interface text uses a rounded face; reply text the default one.
    readonly property string roundedFamily: "Quicksand"
    readonly property string defaultFamily: "DejaVu Sans"
    readonly property string serifFamily: "DejaVu Serif"

    readonly property font heroTitle: Qt.font({ family: roundedFamily, pixelSize: 32, weight: Font.Bold })
    readonly property font sectionTitle: Qt.font({ family: roundedFamily, pixelSize: 21, weight: Font.DemiBold })
    readonly property font uiBody: Qt.font({ family: roundedFamily, pixelSize: 16, weight: Font.Normal })
    readonly property font uiSmall: Qt.font({ family: roundedFamily, pixelSize: 13, weight: Font.DemiBold })

    // Sizes of the windows and the shell's columns.
    readonly property int mainWindowWidth: 1180
    readonly property int mainWindowHeight: 780
    readonly property int petWindowWidth: 268
    readonly property int petWindowHeight: 348
    readonly property int shellMinimumWidth: 1120
    // The height a 768-pixel laptop screen leaves with a desktop panel and a title bar; a page
    // taller than the window scrolls.
    readonly property int shellMinimumHeight: 640
    readonly property int sidebarWidth: 258
    readonly property int railWidth: 300
    readonly property int panelAnimationMs: 180

    function withOpacity(c, opacity) {
        return Qt.rgba(c.r, c.g, c.b, c.a * opacity)
    }

    function serif(pixelSize, weight) {
        return Qt.font({ family: serifFamily, pixelSize: pixelSize, weight: weight === undefined ? Font.Normal : weight })
    }

    function rounded(pixelSize, weight) {
        return Qt.font({ family: roundedFamily, pixelSize: pixelSize, weight: weight === undefined ? Font.Normal : weight })
    }
}
