#pragma once
#include <QtQml/qqml.h>

#include "app/account/account_facet.h"
#include "app/app_model.h"
#include "app/chat/chat_facet.h"
#include "app/images/images_facet.h"
#include "app/lifecontext/life_context_facet.h"
#include "app/lock/app_lock.h"
#include "app/messages/messages_companion_controller.h"
#include "app/messages/messages_facet.h"
#include "app/messages/messages_reference_controller.h"
#include "app/models/models_facet.h"
#include "app/people/account_portraits.h"
#include "app/people/people_facet.h"
#include "app/update/mac_app_update_controller.h"
#include "app/vault/vault_facet.h"
#include "app/wallet/wallet_facet.h"
#include "app/workspace/workspace_facet.h"
#include "app/worldmodel/world_model_facet.h"

// The controller's types as the views know them, so that a view binds appModel.models.x by
// name and qmllint checks it. The controller library itself stays free of Qt Qml.
namespace velmora::app::qml {

#define VELMORA_QML_CONTROLLER_TYPE(Type)                                \
    struct Type##Registration {                                          \
        Q_GADGET                                                         \
        QML_FOREIGN(velmora::app::Type)                                  \
        QML_NAMED_ELEMENT(Type)                                          \
        QML_UNCREATABLE("Made by the application controller.")           \
    };

VELMORA_QML_CONTROLLER_TYPE(AppModel)
VELMORA_QML_CONTROLLER_TYPE(AccountFacet)
VELMORA_QML_CONTROLLER_TYPE(WorkspaceFacet)
VELMORA_QML_CONTROLLER_TYPE(ChatFacet)
VELMORA_QML_CONTROLLER_TYPE(ModelsFacet)
VELMORA_QML_CONTROLLER_TYPE(ImagesFacet)
VELMORA_QML_CONTROLLER_TYPE(LifeContextFacet)
VELMORA_QML_CONTROLLER_TYPE(PeopleFacet)
VELMORA_QML_CONTROLLER_TYPE(AccountPortraits)
VELMORA_QML_CONTROLLER_TYPE(WalletFacet)
VELMORA_QML_CONTROLLER_TYPE(VaultFacet)
VELMORA_QML_CONTROLLER_TYPE(WorldModelFacet)
VELMORA_QML_CONTROLLER_TYPE(MessagesFacet)
VELMORA_QML_CONTROLLER_TYPE(MessagesCompanionController)
VELMORA_QML_CONTROLLER_TYPE(ConnectionsMessagesReferenceController)
VELMORA_QML_CONTROLLER_TYPE(AppLock)
VELMORA_QML_CONTROLLER_TYPE(MacAppUpdateController)

#undef VELMORA_QML_CONTROLLER_TYPE

}  // namespace velmora::app::qml
