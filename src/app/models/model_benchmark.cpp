#include "account/api_client_error.h"
#include "app/chat/chat_room_status.h"
#include "app/chat/model_output_cleanup.h"
#include "app/chat/turn_rules.h"
#include "app/models/models_facet.h"

#include <QCoreApplication>
#include <chrono>
#include <stdexcept>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/chat/chat_facet.h"
#include "app/json_variant.h"
#include "app/worker.h"
#include "app/workspace/workspace_facet.h"
#include "assistant/text.h"
#include "platform/linux_wording.h"
#include "records/number_text.h"

namespace velmora::app {

namespace {

constexpr const char* kCheckSystemPrompt =
    "You are running a quick local performance check.\n"
    "- Reply with exactly the word ready, without any other text.\n"
    "- Do not explain the benchmark.";

// The model answered, but not with the one word the check asks for.
class LocalReplyCheckError final : public std::runtime_error {
public:
    LocalReplyCheckError()
        : std::runtime_error(
              "The model replied, but did not follow the basic check. Try recommended settings or a different model. "
              "Your chats are unchanged.") {}
};

inference::ReferenceDate now() { return inference::referenceDate(std::chrono::system_clock::now()); }

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

std::map<std::string, inference::LocalModelBenchmark> ModelsFacet::benchmarks() const {
    return services_.localModelBenchmarkStore->loadAll();
}

void ModelsFacet::publishBenchmarks(const std::map<std::string, inference::LocalModelBenchmark>& records) {
    try {
        services_.localModelBenchmarkStore->saveAll(records);
    } catch (const std::exception&) {
        // The record is shown for this run; the next save writes it again.
    }
    showBenchmarks(records);
}

void ModelsFacet::showBenchmarks(const std::map<std::string, inference::LocalModelBenchmark>& records) {
    QVariantMap published;
    for (const auto& [id, record] : records) published.insert(toQString(id), toVariant(record.toJSON()));
    model_.setModelBenchmarks(published);
}

std::optional<inference::LocalModelBenchmark> ModelsFacet::activeModelBenchmark() const {
    const auto all = benchmarks();
    const auto found = all.find(activeLocalModelDescriptor().id);
    if (found == all.end()) return std::nullopt;
    return found->second;
}

QVariant ModelsFacet::activeModelBenchmarkValue() const {
    const auto record = activeModelBenchmark();
    if (!record) return {};
    auto map = toVariant(record->toJSON()).toMap();
    map.insert("statusLabel", toQString(record->statusLabel()));
    map.insert("performanceSummary", toQString(record->performanceSummary()));
    return map;
}

void ModelsFacet::recordBenchmarkFailure(const std::string& modelID, const std::string& message,
                                         const std::optional<std::string>& runtimeSummary) {
    auto all = benchmarks();
    auto& record = all[modelID];
    record.modelID = modelID;
    record.recordFailure(message, runtimeSummary.value_or(std::string()), now());
    if (!runtimeSummary) record.lastRuntimeSummary.reset();
    publishBenchmarks(all);
}

QCoro::Task<> ModelsFacet::benchmarkActiveLocalModel() {
    if (model_.localModelStatus().value("kind").toString() != QLatin1String("ready") || model_.isSendingMessage() ||
        model_.isBenchmarkingLocalModel()) {
        co_return;
    }
    model_.setIsBenchmarkingLocalModel(true);
    const auto active = activeLocalModelDescriptor();
    const auto start = std::chrono::steady_clock::now();
    auto firstOutput = std::make_shared<std::optional<double>>();
    QPointer<ModelsFacet> self(this);
    try {
        if (!services_.localGemmaService->isAvailable()) throw account::APIClientError::localGemmaUnavailable();
        auto transport = services_.localGemmaService->runtimeDriver();
        auto onUpdate = [self, firstOutput, start](const std::string& text) {
            const bool visible = !assistant::text::isBlank(text);
            const double at = secondsSince(start);
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, firstOutput, visible, at] {
                if (self && visible && !*firstOutput) *firstOutput = at;
            });
        };
        const std::string content(inference::LocalModelBenchmark::kCheckPrompt);
        const std::string conversation = "benchmark-" + active.id;
        auto work = runOnWorker([transport, content, conversation, onUpdate] {
            return transport->stream(content, conversation, std::string(kCheckSystemPrompt), std::nullopt, {}, onUpdate);
        });
        const auto reply = co_await work;
        if (!self) co_return;
        const auto answer = chat::separateLocalModelOutput(reply.text).answer;
        if (!inference::LocalModelBenchmark::isExpectedCheckAnswer(answer)) throw LocalReplyCheckError();
        const double total = secondsSince(start);
        const auto settings = localRuntimeSettingsValue();
        auto all = benchmarks();
        auto& record = all[active.id];
        record.modelID = active.id;
        record.recordPassedCheck(active.displayName + " local \xE2\x80\xA2 " + reply.backendLabel, settings.summary(),
                                 *firstOutput, total, now());
        publishBenchmarks(all);
        const auto state = model_.chat()->state();
        model_.setAssistantWarning(toQString(chat::mergeWarnings(
            "Ran a quick local check for " + active.compactDisplayName() + ".",
            chat::assistantWarnings(state, workspace_.soloThreadId.has_value()))));
        model_.setErrorMessage(QString());
    } catch (const std::exception& error) {
        if (!self) co_return;
        if (chat::isCancellation(error)) {
            model_.setErrorMessage(QString());
            model_.setAssistantWarning(QString::fromUtf8("Check stopped. Try again whenever you\xE2\x80\x99re ready."));
        } else {
            recordBenchmarkFailure(active.id, error.what(), localRuntimeSettingsValue().summary());
            model_.setErrorMessage(toQString(std::string(error.what())));
        }
    }
    if (!self) co_return;
    // The check's connection is not kept: the next chat turn starts fresh.
    auto transport = services_.localGemmaService->runtimeDriver();
    auto drop = runOnWorker([transport] { transport->abandonConnection(); });
    co_await drop;
    if (!self) co_return;
    const auto state = model_.chat()->state();
    model_.setProviderLabel(toQString(chat::defaultProviderLabel(state)));
    model_.setAssistantWarning(toQString(chat::assistantWarnings(state, workspace_.soloThreadId.has_value())));
    model_.setIsBenchmarkingLocalModel(false);
}

bool ModelsFacet::hasVerifiedLocalReply() const {
    const auto record = activeModelBenchmark();
    return record && record->answersWith(localRuntimeSettingsValue().summary());
}

bool ModelsFacet::shouldOfferSaferRuntimePreset() const {
    if (model_.localModelStatus().value("kind").toString() != QLatin1String("ready")) return false;
    const auto device = deviceCapability();
    const auto target = device.memoryGB <= 8.5 ? inference::LocalRuntimePreset::safe16e : recommendedRuntimePreset();
    const auto current = inference::matchingPreset(localRuntimeSettingsValue(), activeLocalModelDescriptor(), device);
    return !current || *current != target;
}

QString ModelsFacet::runtimePresetHeadline() const {
    const auto current =
        inference::matchingPreset(localRuntimeSettingsValue(), activeLocalModelDescriptor(), deviceCapability());
    return current ? toQString(std::string(inference::title(*current)) + " active")
                   : QStringLiteral("Custom tuning active");
}

QString ModelsFacet::runtimePresetSupportText() const {
    const auto active = activeLocalModelDescriptor();
    const auto current = inference::matchingPreset(localRuntimeSettingsValue(), active, deviceCapability());
    const auto recommended = recommendedRuntimePreset();
    const bool baseline = recommended == inference::defaultPreset(active);
    const auto label = std::string(inference::title(recommended));
    const std::string advice = baseline ? "Recommended here: " : "Device-learned recommendation here: ";
    if (!current) return toQString("You are on a custom setup. " + advice + label + ".");
    if (*current == recommended) {
        return toQString(baseline ? platform::linuxWording("{} is the recommended setup for {} on this Mac.",
                                                           {label, active.displayName})
                                  : platform::linuxWording(
                                        "{} is recommended here based on how {} has actually been running on this Mac.",
                                        {label, active.displayName}));
    }
    return toQString(std::string(inference::title(*current)) + " is active. " + advice + label + ".");
}

QStringList ModelsFacet::benchmarkHighlights() const {
    QStringList chips;
    if (const auto record = activeModelBenchmark()) {
        if (record->lastBackendLabel) chips.push_back(toQString(*record->lastBackendLabel));
        if (record->lastRuntimeSummary) chips.push_back(toQString(*record->lastRuntimeSummary));
        if (record->averageTimeToFirstToken) {
            chips.push_back(toQString("TTFT " + records::text::fixed(*record->averageTimeToFirstToken, 1) + "s"));
        }
        if (record->failureCount > 0) {
            chips.push_back(toQString(std::to_string(record->failureCount) +
                                      (record->failureCount == 1 ? " failure" : " failures")));
        }
    }
    if (chips.isEmpty()) {
        chips = {toQString(std::string(inference::title(recommendedRuntimePreset()))),
                 toQString(activeLocalModelDescriptor().compactDisplayName())};
    }
    chips.removeDuplicates();
    return chips.mid(0, 4);
}

}  // namespace velmora::app
