#include "relationships/velmora_portrait_loader.h"

#include <QCoroTask>
#include <QPointer>
#include <algorithm>

#include "app/people/account_portraits.h"
#include "app/worker.h"

namespace velmora::app {

namespace {

using relationships::RelationshipPerson;
using relationships::image::RGBImage;

std::vector<std::string> linkedIDs(const std::vector<RelationshipPerson>& people) {
    std::vector<std::string> ids;
    for (const auto& person : people) {
        if (person.velmoraUserID) ids.push_back(*person.velmoraUserID);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

QCoro::Task<> fetch(QPointer<AccountPortraits> self, quint64 generation, std::vector<std::string> ids,
                    AccountPortraits::ProfileReader profiles, AccountPortraits::PictureLoader pictures,
                    std::stop_token stop, std::function<bool(quint64)> current,
                    std::function<void(const std::string&, const QString&)> store) {
    for (const auto& id : ids) {
        if (stop.stop_requested()) co_return;
        auto work = runOnWorker([id, profiles, pictures, stop]() -> std::optional<RGBImage> {
            std::optional<std::string> url;
            try {
                url = profiles(id, stop).photoURL();
            } catch (const std::exception&) {
                return std::nullopt;  // this person's profile is unavailable; the next one may not be
            }
            if (!url) return std::nullopt;
            return pictures(*url, stop);
        });
        const auto picture = co_await work;
        if (!self || stop.stop_requested() || !current(generation)) co_return;
        if (picture) store(id, AccountPortraits::pictureURL(*picture));
    }
}

}  // namespace

QString AccountPortraits::pictureURL(const RGBImage& picture) {
    const auto jpeg = relationships::image::encodeJPEG(picture, 90);
    if (!jpeg) return {};
    return QStringLiteral("data:image/jpeg;base64,") +
           QString::fromLatin1(QByteArray(jpeg->data(), static_cast<qsizetype>(jpeg->size())).toBase64());
}

AccountPortraits::AccountPortraits(ProfileReader profiles, PictureLoader pictures, QObject* parent)
    : QObject(parent), profiles_(std::move(profiles)), pictures_(std::move(pictures)) {}

AccountPortraits::~AccountPortraits() {
    if (task_) task_->request_stop();
}

std::string AccountPortraits::revision(const std::optional<std::string>& accountUserID,
                                       const std::vector<RelationshipPerson>& people) {
    std::string joined;
    for (const auto& id : linkedIDs(people)) joined += (joined.empty() ? "" : ",") + id;
    return accountUserID.value_or("signed-out") + ":" + joined;
}

std::vector<std::string> AccountPortraits::portraitIDs(const std::vector<RelationshipPerson>& people) {
    auto ids = linkedIDs(people);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.size() > kMaximumPortraits) ids.resize(kMaximumPortraits);
    return ids;
}

void AccountPortraits::update(const std::optional<std::string>& accountUserID,
                              const std::vector<RelationshipPerson>& people) {
    std::string next = revision(accountUserID, people);
    if (next == revision_) return;
    revision_ = std::move(next);
    ids_ = portraitIDs(people);
    if (shown_) restart();
}

void AccountPortraits::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    restart();
    Q_EMIT shownChanged();
}

void AccountPortraits::restart() {
    if (task_) task_->request_stop();
    task_.reset();
    ++generation_;
    if (!images_.isEmpty()) {
        images_.clear();
        Q_EMIT imagesChanged();
    }
    if (!shown_ || ids_.empty()) return;
    task_ = std::make_shared<std::stop_source>();
    QPointer<AccountPortraits> self(this);
    const auto current = [self](quint64 generation) { return self && self->generation_ == generation; };
    const auto store = [self](const std::string& id, const QString& url) {
        if (!self || url.isEmpty()) return;
        self->images_.insert(QString::fromStdString(id), url);
        Q_EMIT self->imagesChanged();
    };
    QCoro::connect(fetch(self, generation_, ids_, profiles_, pictures_, task_->get_token(), current, store), this, [] {});
}

}  // namespace velmora::app
