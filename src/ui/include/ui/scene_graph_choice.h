#pragma once
#include <QString>

namespace velmora::ui {

// Whether an OpenGL renderer name is one that draws on the processor (Mesa's llvmpipe,
// softpipe and swrast, as on a machine without a GPU or in a virtual machine).
bool drawsOnTheProcessor(const QString& openGLRenderer);

// Called once, after the application object and before the first window. Where OpenGL would
// draw on the processor, the windows are drawn by Qt Quick's software renderer instead: it
// repaints only the part of a window that changed, where OpenGL redraws the whole window for
// every frame, which on the processor costs cores for a blinking cursor or a slow glow.
// A renderer the user chose (QT_QUICK_BACKEND, QSG_RHI_BACKEND) is left alone. Returns the
// OpenGL renderer's name, empty when none was asked.
QString chooseSceneGraphRenderer();

}  // namespace velmora::ui
