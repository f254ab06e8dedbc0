#pragma once

class QQmlEngine;
class QQuickItem;

namespace velmora::ui {

// Scrolls every flickable around the item, innermost first, so the item is in view.
void scrollIntoView(QQuickItem* item);

// While the engine lives, a control that takes the keyboard focus by any means but the mouse
// (Tab, Backtab, a shortcut, a view moving the focus) is scrolled into view in every page and
// sheet of every window.
void keepFocusInView(QQmlEngine& engine);

}  // namespace velmora::ui
