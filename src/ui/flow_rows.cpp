#include "ui/flow_rows.h"

#include <algorithm>

namespace velmora::ui {

std::vector<FlowRow> arrangeFlowRows(const std::vector<FlowSize>& naturalSizes, double availableWidth,
                                     double horizontalSpacing, const FlowHeightAtWidth& heightAtWidth) {
    std::vector<FlowRow> rows;
    if (naturalSizes.empty()) return rows;
    FlowRow current;
    for (int index = 0; index < static_cast<int>(naturalSizes.size()); ++index) {
        FlowSize measured = naturalSizes[static_cast<size_t>(index)];
        if (measured.width > availableWidth) {
            measured.height = heightAtWidth ? heightAtWidth(index, availableWidth) : measured.height;
        }
        const FlowSize placed{std::min(availableWidth, measured.width), measured.height};
        if (!current.elements.empty() && current.width + horizontalSpacing + placed.width > availableWidth) {
            rows.push_back(std::move(current));
            current = FlowRow{};
        }
        current.width = current.elements.empty() ? placed.width : current.width + placed.width + horizontalSpacing;
        current.height = std::max(current.height, placed.height);
        current.elements.push_back({index, placed});
    }
    rows.push_back(std::move(current));
    return rows;
}

FlowSize flowContainerSize(const std::vector<FlowRow>& rows, double offeredWidth, bool hasOfferedWidth,
                           double verticalSpacing) {
    FlowSize size;
    if (hasOfferedWidth) {
        size.width = offeredWidth;
    } else {
        for (const auto& row : rows) size.width = std::max(size.width, row.width);
    }
    for (const auto& row : rows) size.height += row.height;
    if (rows.size() > 1) size.height += verticalSpacing * static_cast<double>(rows.size() - 1);
    return size;
}

std::vector<FlowPlacement> placeFlowRows(const std::vector<FlowRow>& rows, double boundsWidth,
                                         double horizontalSpacing, double verticalSpacing,
                                         FlowAlignment alignment) {
    std::vector<FlowPlacement> placements;
    double top = 0;
    for (const auto& row : rows) {
        double offset = 0;
        if (alignment == FlowAlignment::center) offset = (boundsWidth - row.width) * 0.5;
        if (alignment == FlowAlignment::trailing) offset = boundsWidth - row.width;
        if (!(offset > 0)) offset = 0;
        double x = offset;
        for (const auto& element : row.elements) {
            placements.push_back({element.index, x, top + (row.height - element.size.height) * 0.5, element.size});
            x += element.size.width + horizontalSpacing;
        }
        top += row.height + verticalSpacing;
    }
    return placements;
}

}  // namespace velmora::ui
