#include "ui/engine.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

#include "ui/focus_in_view.h"
#include "ui/idle_collection.h"
#include "ui/symbol_table.h"

Q_IMPORT_QML_PLUGIN(Velmora_AppPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_UiPlugin)

namespace velmora::ui {

void prepareEngine(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    engine.addImageProvider(QStringLiteral("pet"), new PetFrameImageProvider);
    keepFocusInView(engine);
    collectWhenTheUserPauses(engine);
}

}  // namespace velmora::ui
