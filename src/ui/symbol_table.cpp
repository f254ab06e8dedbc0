#include "ui/symbol_table.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <algorithm>

#include "ui/pet_frames.h"

namespace velmora::ui {
namespace {

// Each symbol maps to the Breeze icon of the same weight (thin outlines); the few Breeze lacks in
// that weight are the views' own SVGs in the same style, named by their resource path.
const QHash<QString, QString>& table() {
    static const QHash<QString, QString> symbols{
        {"heart.circle.fill", "emblem-favorite"},
        {"lock.fill", "object-locked"},
        {"lock", "lock"},
        {"lock.shield.fill", "security-high"},
        {"checkmark.shield", "security-high"},
        {"checkmark.shield.fill", "security-high"},
        {"lock.laptopcomputer", "computer-laptop"},
        {"cpu", "view-process-system"},
        {"touchid", "fingerprint"},
        {"xmark", "window-close"},
        {"arrow.up", ":/Velmora/Ui/assets/symbols/send-arrow.svg"},
        {"stop.fill", "media-playback-stop"},
        {"arrow.up.left.and.arrow.down.right", "view-fullscreen"},
        {"checkmark.circle.fill", ":/Velmora/Ui/assets/symbols/check-circle.svg"},
        {"arrow.down.circle.fill", "download"},
        {"wifi.exclamationmark", "network-wireless-disconnected"},
        {"bubble.left.and.text.bubble.right.fill", "dialog-messages"},
        {"bubble.left.and.bubble.right.fill", "dialog-messages"},
        {"heart.text.square.fill", "love"},
        {"point.3.connected.trianglepath.dotted", "view-process-tree"},
        {"creditcard.fill", "wallet-open"},
        {"square.stack.3d.up.fill", "view-list-icons"},
        {"person.2.fill", "user-others"},
        {"memorychip", "drive-removable-media"},
        {"memorychip.fill", "drive-removable-media"},
        {"person.crop.circle.badge.plus", "list-add-user"},
        {"person.crop.circle.fill", "user-identity"},
        {"square.and.pencil", "document-edit"},
        {"sparkle.magnifyingglass", "system-search"},
        {"sparkles", ":/Velmora/Ui/assets/symbols/sparkles.svg"},
        {"externaldrive.fill", "drive-harddisk"},
        {"square.and.arrow.down.on.square", "document-import"},
        {"message.and.waveform.fill", "mail-message"},
        {"calendar", "view-calendar"},
        {"checklist", "view-task"},
        {"chart.bar.xaxis", "office-chart-bar"},
        {"envelope.fill", "mail-unread"},
        {"globe", "globe"},
        {"photo.on.rectangle.angled", "folder-pictures"},
        {"brain.head.profile", "help-about"},
        {"text.bubble.fill", "draw-text"},
        {"link.circle.fill", "link"},
        // The Wallet page.
        {"plus", "list-add"},
        {"plus.circle.fill", "list-add"},
        {"creditcard.and.123", "wallet-open"},
        {"eye.fill", "view-visible"},
        {"eye.slash.fill", "view-hidden"},
        {"internaldrive", "drive-harddisk"},
        {"internaldrive.fill", "drive-harddisk"},
        {"key.slash.fill", "object-unlocked"},
        {"network", "network-wired"},
        {"clock.fill", "clock"},
        {"circle.grid.2x2.fill", "view-grid"},
        {"arrow.clockwise", "view-refresh"},
        {"arrow.down.to.line.compact", "download"},
        {"arrow.up.right.square", "go-jump"},
        {"doc.on.doc", "edit-copy"},
        {"ellipsis", "overflow-menu"},
        {"trash", "edit-delete"},
        {"bitcoinsign", "wallet-open"},
        {"exclamationmark.triangle.fill", "dialog-warning"},
        {"exclamationmark.shield.fill", "security-low"},
        {"hourglass", "view-refresh"},
        {"sparkles.rectangle.stack.fill", "tools-wizard"},
        {"cloud.fill", "cloud-upload"},
        {"macbook.and.iphone", "computer-laptop"},
        {"moon.stars.fill", "notifications-disabled"},
        {"moon.zzz.fill", "user-away"},
        {"seal.fill", "emblem-important"},
        {"hand.raised.fill", "dialog-cancel"},
        {"heart.slash.fill", "im-kick-user"},
        // The chat screen.
        {"photo", "image-x-generic"},
        {"wand.and.sparkles", "tools-wizard"},
        {"wand.and.stars", "tools-wizard"},
        {"xmark.circle.fill", "edit-clear"},
        {"exclamationmark.circle", ":/Velmora/Ui/assets/symbols/exclamation-circle.svg"},
        {"exclamationmark.circle.fill", ":/Velmora/Ui/assets/symbols/exclamation-circle.svg"},
        {"lock.trianglebadge.exclamationmark", "dialog-error"},
        {"cube.transparent", "package"},
        {"chevron.down", "go-down"},
        {"chevron.up", "go-up"},
        {"chevron.right", "go-next"},
        {"circle", "draw-circle"},
        {"sidebar.right", "sidebar-expand-right"},
        {"slider.horizontal.3", "configure"},
        {"heart.text.square", "love"},
        {"heart.fill", ":/Velmora/Ui/assets/symbols/heart-fill.svg"},
        {"briefcase.fill", "folder-documents"},
        {"house.and.flag.fill", "go-home"},
        {"square.stack.3d.up", "view-list-details"},
        {"plus.circle", "list-add"},
        {"plus", "list-add"},
        {"plus.circle.fill", "list-add"},
        {"play.fill", "media-playback-start"},
        {"ticket.fill", "tag-assigned"},
        {"location.fill", "find-location"},
        {"laptopcomputer", "computer-laptop"},
        {"cloud.fill", "folder-cloud"},
        {"square.grid.2x2.fill", "view-grid"},
        {"person.crop.circle", "user-identity"},
        {"bubble.left.and.bubble.right", "dialog-messages"},
        {"arrow.right", "go-next"},
        {"message.fill", "dialog-messages"},
        {"bubble.left.fill", "dialog-messages"},
        {"photo.stack.fill", "folder-pictures"},
        {"person.text.rectangle.fill", "user-identity"},
        {"heart", "favorite"},
        {"doc.text.magnifyingglass", "edit-find"},
        {"dial.medium", "speedometer"},
        {"info.circle", "dialog-information"},
        {"eye.slash", "view-hidden"},
        {"checkmark.seal.fill", "dialog-ok-apply"},
        {"checkmark.seal", "checkmark"},
        {"link", "link"},
        {"point.topleft.down.curvedto.point.bottomright.up", "view-process-tree"},
        {"person.text.rectangle", "user-properties"},
        {"map", "map-flat"},
        {"shield.lefthalf.filled", "security-medium"},
        {"hammer", "tools"},
        {"leaf", "view-refresh"},
        {"cross.case", ":/Velmora/Ui/assets/symbols/exclamation-circle.svg"},
        {"figure.socialdance", "media-playlist-shuffle"},
        {"figure.run", "chronometer"},
        {"shippingbox", "mail-attachment"},
        {"eraser", "edit-clear"},
        {"lock.shield", "security-high"},
        {"wrench.and.screwdriver.fill", "tools"},
        {"arrow.up.right.square", "document-open-remote"},
        {"video", "camera-web"},
        {"music.note", "audio-x-generic"},
        {"bubble.left.and.text.bubble.right", "dialog-messages"},
        {"checkmark.circle", ":/Velmora/Ui/assets/symbols/check-circle.svg"},
        {"arrow.clockwise.circle.fill", "view-refresh"},
        {"arrow.clockwise", "view-refresh"},
        {"exclamationmark.triangle.fill", "emblem-warning"},
        {"folder", "folder"},
        {"camera.aperture", "camera-photo"},
        {"eye", "view-visible"},
        {"trash", "edit-delete"},
        {"trash.fill", "edit-delete"},
        {"key.fill", "dialog-password"},
        {"internaldrive.fill", "drive-harddisk"},
        {"gearshape.fill", "configure"},
        {"lock.open.fill", "object-unlocked"},
        // The sign-in and safety screens.
        {"message.badge.filled.fill", "mail-unread-new"},
        {"person.crop.circle.badge.checkmark", "user-online"},
        {"paperplane.fill", "document-send"},
        {"arrow.right.circle.fill", "go-next-view"},
        {"arrow.uturn.left", "edit-undo"},
        {"heart.slash.fill", "emblem-unavailable"},
        {"cross.case.fill", "cross-shape"},
        {"square.and.arrow.down", "document-save-as"},
        {"doc.on.doc.fill", "edit-copy"},
        {"arrow.up.message.fill", "mail-reply-sender"},
        // The Messages companion.
        {"arrow.triangle.2.circlepath", "view-refresh"},
        {"arrow.uturn.backward.circle.fill", "edit-undo"},
        {"calendar.badge.clock", "view-calendar-day"},
        {"chevron.up.chevron.down", "handle-sort"},
        {"circle.hexagongrid.fill", "shapes"},
        {"cpu.fill", "view-process-system"},
        {"face.smiling.fill", "face-smile"},
        {"hand.tap.fill", "hand"},
        {"lock.trianglebadge.exclamationmark.fill", "dialog-error"},
        {"message.badge.waveform.fill", "mail-message"},
        {"person.crop.circle.badge.link", "edit-link"},
        {"person.crop.circle.badge.questionmark", "question"},
        {"photo.badge.plus", "insert-image"},
        {"photo.fill", "photo"},
        {"photo.stack", "folder-pictures"},
        {"questionmark.circle.fill", "question"},
        {"sparkle", ":/Velmora/Ui/assets/symbols/sparkles.svg"},
        {"sparkles.rectangle.stack.fill", ":/Velmora/Ui/assets/symbols/sparkles.svg"},
        {"text.alignleft", "format-justify-left"},
        {"viewfinder.circle.fill", "zoom-select"},
        {"person.2", "group"},
        // The person dossier and its sheets.
        {"camera.fill", "camera-photo"},
        {"chevron.right.circle.fill", "go-next-view"},
        {"arrow.up.right", "document-open-remote"},
        {"laptopcomputer", "computer-laptop"},
        {"cloud.fill", "cloudstatus"},
        {"cloud", "cloudstatus"},
        {"at", "address-book-new"},
        {"checkmark.bubble", "edit-comment"},
        {"plus", "list-add"},
        {"sun.max", "brightness-high"},
        {"heart.slash", "emblem-unavailable"},
    };
    return symbols;
}

const QString kThemeRoot = QStringLiteral("/usr/share/icons/breeze");
const QStringList kCategories{"actions", "status", "emblems", "devices", "places", "preferences", "mimetypes", "apps", "emotes"};

// Some theme icons draw a white mark (a check, an exclamation) over a coloured shape. Painted in
// one colour the mark would vanish into the shape, so white becomes a hole the background shows through.
QImage knockOutWhite(const QImage& icon) {
    QImage out = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb pixel = line[x];
            const int whiteness = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
            // Ramp over the top quarter so the mark's anti-aliased edge stays smooth.
            constexpr int kFrom = 191;
            if (whiteness <= kFrom) continue;
            const int keep = 255 - (whiteness - kFrom) * 255 / (255 - kFrom);
            line[x] = qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), qAlpha(pixel) * keep / 255);
        }
    }
    return out;
}

}  // namespace

QString SymbolTable::iconName(const QString& symbol) {
    return table().value(symbol, QStringLiteral("dialog-information"));
}

QString SymbolTable::iconPath(const QString& symbol) {
    static QHash<QString, QString> found;
    const QString name = iconName(symbol);
    if (const auto hit = found.constFind(name); hit != found.constEnd()) return *hit;
    QString path;
    if (name.startsWith(QStringLiteral(":/"))) path = name;
    for (const QString& category : kCategories) {
        if (!path.isEmpty()) break;
        const QString candidate = kThemeRoot + '/' + category + "/22/" + name + ".svg";
        if (QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    found.insert(name, path);
    return path;
}

QStringList SymbolTable::knownSymbols() { return table().keys(); }

QImage SymbolTable::render(const QString& symbol, const QColor& color, QSize size) {
    if (!size.isValid() || size.isEmpty()) size = QSize(22, 22);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QString path = iconPath(symbol);
    if (path.isEmpty()) return image;
    QImageReader reader(path);
    reader.setScaledSize(size);
    const QImage icon = reader.read();
    if (icon.isNull()) return image;
    QPainter painter(&image);
    painter.drawImage(0, 0, knockOutWhite(icon));
    // The theme draws in its own text colour; paint ours through the icon's shape.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

SymbolImageProvider::SymbolImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage SymbolImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const qsizetype slash = id.lastIndexOf('/');
    const QString symbol = slash < 0 ? id : id.left(slash);
    QColor color = slash < 0 ? QColor(Qt::black) : QColor('#' + id.mid(slash + 1));
    if (!color.isValid()) color = Qt::black;
    const QImage image = SymbolTable::render(symbol, color, requestedSize);
    if (size) *size = image.size();
    return image;
}

PetFrameImageProvider::PetFrameImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage PetFrameImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    // "row-column", or "row-column-step" for a lively pet (see petPresenceStep).
    const QStringList parts = id.split('-');
    const int row = parts.value(0).toInt();
    const int column = parts.value(1).toInt();
    const int step = std::clamp(parts.value(2).toInt(), 0, kPetPresenceSteps);
    QImage image = livelyPetFrame(TolvaPetFrameRenderer::frame(row, column), petPresenceOfStep(step));
    if (requestedSize.isValid() && !requestedSize.isEmpty())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size) *size = image.size();
    return image;
}

}  // namespace velmora::ui
