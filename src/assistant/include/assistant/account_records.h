#pragma once
#include <string>

#include "records/account_payloads.h"
#include "records/context_bundle.h"
#include "records/json_value.h"
#include "records/profile_data_payloads.h"
#include "records/server_thread_payloads.h"

// The account records that personalization reads.
namespace velmora::assistant {

using records::Bio;
using records::ConnectionDetail;
using records::ConnectionPayload;
using records::ConnectionProvider;
using records::ConnectionStatus;
using records::JSONValue;
using records::MemoryEvidence;
using records::RecentSoloThread;
using records::RelationshipTerm;
using records::TraitCategory;
using records::TraitDefinition;
using records::UserProfile;
using records::VelmoraContextBundle;
using records::VelmoraContextFact;
using records::VelmoraContextMemory;
using records::VelmoraContextRecap;
using records::VelmoraMemory;
using records::VelmoraRole;
using records::VelmoraStandoutTrait;
using records::VelmoraTrait;
using records::VelmoraUser;


}  // namespace velmora::assistant
