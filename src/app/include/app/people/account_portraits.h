#pragma once
#include "records/person_profile.h"
#include "relationships/image_codec.h"
#include "relationships/relationship_person.h"

#include <QObject>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace velmora::app {

// The account pictures of saved people linked to account profiles, for the people views:
// while shown, one task per revision (the signed-in account and the linked ids) asks for
// each profile and downloads its picture, one at a time; a new revision or hiding cancels it
// and empties the pictures. Reached from QML as appModel.people.portraits.
class AccountPortraits final : public QObject {
    Q_OBJECT
    // Account user id -> "data:image/jpeg;base64,..." for an Image's source.
    Q_PROPERTY(QVariantMap images READ images NOTIFY imagesChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

public:
    static constexpr std::size_t kMaximumPortraits = 24;
    using ProfileReader = std::function<records::VelmoraPersonProfile(const std::string& userID, std::stop_token)>;
    using PictureLoader =
        std::function<std::optional<relationships::image::RGBImage>(const std::string& url, std::stop_token)>;

    AccountPortraits(ProfileReader profiles, PictureLoader pictures, QObject* parent = nullptr);
    ~AccountPortraits() override;

    // "<account user id or signed-out>:<linked ids sorted, joined with commas>".
    static std::string revision(const std::optional<std::string>& accountUserID,
                                const std::vector<relationships::RelationshipPerson>& people);
    // The ids fetched for these people: distinct, ascending, at most kMaximumPortraits.
    static std::vector<std::string> portraitIDs(const std::vector<relationships::RelationshipPerson>& people);

    // A decoded picture as the data URL an Image shows; empty when it does not encode.
    static QString pictureURL(const relationships::image::RGBImage& picture);
    // Called whenever the saved people or the account change; restarts only on a new revision.
    void update(const std::optional<std::string>& accountUserID,
                const std::vector<relationships::RelationshipPerson>& people);

    QVariantMap images() const { return images_; }
    bool shown() const { return shown_; }
    void setShown(bool shown);

Q_SIGNALS:
    void imagesChanged();
    void shownChanged();

private:
    void restart();

    ProfileReader profiles_;
    PictureLoader pictures_;
    bool shown_ = false;
    std::string revision_;
    std::vector<std::string> ids_;
    QVariantMap images_;
    std::shared_ptr<std::stop_source> task_;
    quint64 generation_ = 0;
};

}  // namespace velmora::app
