#include "ui/scene_graph_choice.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace velmora::ui {

bool drawsOnTheProcessor(const QString& openGLRenderer) {
    static const char* const names[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe"};
    for (const char* name : names)
        if (openGLRenderer.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
    return false;
}

QString chooseSceneGraphRenderer() {
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND")) return {};
    // A platform without OpenGL (offscreen) already draws with the software renderer.
    QOpenGLContext context;
    if (!context.create()) return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface)) return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    if (drawsOnTheProcessor(renderer)) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return renderer;
}

}  // namespace velmora::ui
