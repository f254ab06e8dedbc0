#include "ui/flow_rows.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <memory>

#include "view_harness.h"

namespace velmora::ui {
namespace {

std::vector<int> rowLengths(const std::vector<FlowRow>& rows) {
    std::vector<int> lengths;
    for (const auto& row : rows) lengths.push_back(static_cast<int>(row.elements.size()));
    return lengths;
}

struct RowCase {
    const char* name;
    std::vector<FlowSize> sizes;
    double available;
    double spacing;
    std::vector<int> expectedRows;
};

TEST(FlowRows, BreaksRowsAtTheAvailableWidth) {
    const std::vector<RowCase> cases{
        {"empty", {}, 200, 8, {}},
        {"two share a row, the third wraps", {{80, 20}, {80, 20}, {80, 20}}, 200, 8, {2, 1}},
        {"exact fit stays", {{96, 10}, {96, 10}}, 200, 8, {2}},
        {"one over exact fit wraps", {{96, 10}, {97, 10}}, 200, 8, {1, 1}},
        {"no width: one row", {{500, 10}, {700, 10}, {900, 10}}, kUnboundedWidth, 8, {3}},
        {"over-wide first item keeps its row", {{300, 10}, {50, 10}}, 200, 8, {1, 1}},
        {"zero-width item after a full row fits", {{200, 10}, {0, 10}}, 200, 0, {2}},
    };
    for (const auto& c : cases) {
        const auto rows = arrangeFlowRows(c.sizes, c.available, c.spacing, nullptr);
        EXPECT_EQ(rowLengths(rows), c.expectedRows) << c.name;
    }
}

TEST(FlowRows, OverWideItemIsMeasuredAgainAtTheAvailableWidth) {
    std::vector<std::pair<int, double>> remeasured;
    const auto rows = arrangeFlowRows({{40, 10}, {300, 12}, {40, 10}}, 200, 8, [&](int index, double width) {
        remeasured.emplace_back(index, width);
        return 36.0;  // wraps onto three lines at that width
    });
    ASSERT_EQ(remeasured.size(), 1u);
    EXPECT_EQ(remeasured[0], (std::pair<int, double>{1, 200}));
    ASSERT_EQ(rowLengths(rows), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(rows[1].elements[0].size, (FlowSize{200, 36}));
    EXPECT_DOUBLE_EQ(rows[1].height, 36);
}

TEST(FlowRows, ContainerClaimsTheOfferedWidthAndStacksRowHeights) {
    const auto rows = arrangeFlowRows({{80, 20}, {80, 30}, {80, 24}}, 200, 8, nullptr);
    EXPECT_EQ(flowContainerSize(rows, 200, true, 8), (FlowSize{200, 30 + 8 + 24}));
    const auto oneRow = arrangeFlowRows({{80, 20}, {60, 30}}, kUnboundedWidth, 8, nullptr);
    EXPECT_EQ(flowContainerSize(oneRow, 0, false, 8), (FlowSize{148, 30}));
    EXPECT_EQ(flowContainerSize({}, 0, false, 8), (FlowSize{0, 0}));
    EXPECT_EQ(flowContainerSize({}, 320, true, 8), (FlowSize{320, 0}));
}

TEST(FlowRows, PlacementAlignsRowsAndCentresItemsVertically) {
    const auto rows = arrangeFlowRows({{80, 20}, {80, 30}, {80, 24}}, 200, 8, nullptr);
    struct Case {
        FlowAlignment alignment;
        double firstX;
        double secondRowX;
    };
    const std::vector<Case> cases{
        {FlowAlignment::leading, 0, 0},
        {FlowAlignment::center, (200 - 168) * 0.5, (200 - 80) * 0.5},
        {FlowAlignment::trailing, 200 - 168, 200 - 80},
    };
    for (const auto& c : cases) {
        const auto placed = placeFlowRows(rows, 200, 8, 8, c.alignment);
        ASSERT_EQ(placed.size(), 3u);
        EXPECT_DOUBLE_EQ(placed[0].x, c.firstX);
        EXPECT_DOUBLE_EQ(placed[1].x, c.firstX + 88);
        EXPECT_DOUBLE_EQ(placed[2].x, c.secondRowX);
        EXPECT_DOUBLE_EQ(placed[0].y, 5);  // 20 high in a 30 high row
        EXPECT_DOUBLE_EQ(placed[1].y, 0);
        EXPECT_DOUBLE_EQ(placed[2].y, 38);
    }
}

TEST(FlowRows, RowWiderThanBoundsIsNotShifted) {
    const auto rows = arrangeFlowRows({{300, 10}}, 200, 8, nullptr);
    for (auto alignment : {FlowAlignment::center, FlowAlignment::trailing}) {
        EXPECT_DOUBLE_EQ(placeFlowRows(rows, 200, 8, 8, alignment)[0].x, 0);
        EXPECT_DOUBLE_EQ(placeFlowRows(rows, 150, 8, 8, alignment)[0].x, 0);
    }
}


// The layout as views use it: children made by Repeaters, which are items of their own among
// them and take no place in the flow (no phantom row, no doubled gap, no extra width).
TEST(FlowLayoutItem, RepeatersTakeNoPlaceInTheFlow) {
    test::ViewHarness& harness = test::ViewHarness::shared();
    struct Case {
        const char* name;
        const char* children;
        const char* width;  // "" leaves the layout its natural width
        QList<double> x;
        int rows;
        double width_;
        double height;
    };
    const QString chip = QStringLiteral("Rectangle { implicitWidth: 60; implicitHeight: 20 }");
    const std::vector<Case> cases{
        {"one Repeater, room for all", "Repeater { model: 3; %1 }", "400", {0, 66, 132}, 1, 400, 20},
        {"one Repeater, natural width", "Repeater { model: 3; %1 }", "", {0, 66, 132}, 1, 192, 20},
        {"two Repeaters side by side", "Repeater { model: 2; %1 } Repeater { model: 1; %1 }", "400", {0, 66, 132}, 1,
         400, 20},
        {"a Repeater between plain children", "%1 Repeater { model: 1; %1 } %1", "", {0, 66, 132}, 1, 192, 20},
        {"wrapping", "Repeater { model: 3; %1 }", "130", {0, 66, 0}, 2, 130, 46},
        {"an empty Repeater", "Repeater { model: 0; %1 }", "", {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString width = QString::fromLatin1(c.width);
        const QString source = QStringLiteral("import QtQuick\nimport Velmora.Ui\nFlowLayout { %1 horizontalSpacing: 6; "
                                              "verticalSpacing: 6; %2 }")
                                   .arg(width.isEmpty() ? QString() : QStringLiteral("width: %1;").arg(width),
                                        QString::fromLatin1(c.children).arg(chip));
        QQmlComponent component(&harness.engine());
        component.setData(source.toUtf8(), QUrl());
        std::unique_ptr<QQuickItem> layout(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_NE(layout, nullptr) << component.errorString().toStdString();
        QQuickWindow window;
        window.resize(500, 200);
        layout->setParentItem(window.contentItem());
        window.show();
        harness.settle();
        QList<double> x;
        for (QQuickItem* child : layout->childItems()) {
            if (!child->inherits("QQuickRepeater")) x << child->x();
        }
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(layout->property("rowCount").toInt(), c.rows);
        EXPECT_DOUBLE_EQ(width.isEmpty() ? layout->implicitWidth() : layout->width(), c.width_);
        EXPECT_DOUBLE_EQ(layout->implicitHeight(), c.height);
        layout->setParentItem(nullptr);
    }
    EXPECT_EQ(harness.takeWarnings(), QStringList());
}

}  // namespace
}  // namespace velmora::ui
