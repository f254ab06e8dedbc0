#include "file_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>

namespace velmora::ui {
namespace {

QStandardPaths::StandardLocation location(FileChooser::StandardFolder folder) {
    switch (folder) {
        case FileChooser::Downloads: return QStandardPaths::DownloadLocation;
        case FileChooser::Documents: return QStandardPaths::DocumentsLocation;
        case FileChooser::Pictures: return QStandardPaths::PicturesLocation;
        case FileChooser::Home: break;
    }
    return QStandardPaths::HomeLocation;
}

bool isFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// The window the view holding this chooser sits in, so the dialog stays above it.
QWindow* hostWindow(QObject* object) {
    for (QObject* at = object; at; at = at->parent()) {
        if (auto* item = qobject_cast<QQuickItem*>(at); item && item->window()) return item->window();
        if (auto* window = qobject_cast<QWindow*>(at)) return window;
    }
    return QGuiApplication::focusWindow();
}

}  // namespace

FileChooser::FileChooser(QObject* parent) : QObject(parent) {}

FileChooser::~FileChooser() { delete dialog_.data(); }

void FileChooser::setTitle(const QString& value) {
    if (title_ == value) return;
    title_ = value;
    emit titleChanged();
}

void FileChooser::setNameFilters(const QStringList& value) {
    if (nameFilters_ == value) return;
    nameFilters_ = value;
    emit nameFiltersChanged();
}

void FileChooser::setFileMode(FileMode value) {
    if (fileMode_ == value) return;
    fileMode_ = value;
    emit fileModeChanged();
}

void FileChooser::setStandardFolder(StandardFolder value) {
    if (standardFolder_ == value) return;
    standardFolder_ = value;
    emit folderChanged();
}

void FileChooser::setCurrentFolder(const QUrl& value) {
    if (currentFolder_ == value) return;
    currentFolder_ = value;
    emit folderChanged();
}

void FileChooser::setDefaultSuffix(const QString& value) {
    if (defaultSuffix_ == value) return;
    defaultSuffix_ = value;
    emit defaultSuffixChanged();
}

void FileChooser::setSelectedFile(const QUrl& value) {
    const QList<QUrl> files = value.isEmpty() ? QList<QUrl>{} : QList<QUrl>{value};
    if (selectedFiles_ == files) return;
    selectedFiles_ = files;
    emit selectionChanged();
}

bool FileChooser::isVisible() const { return dialog_ && dialog_->isVisible(); }

QString FileChooser::startFolder() const {
    if (const QString asked = currentFolder_.toLocalFile(); isFolder(asked)) return asked;
    if (const QString suggested = QFileInfo(selectedFile().toLocalFile()).path(); !selectedFile().isEmpty() && isFolder(suggested)) {
        return suggested;
    }
    if (const QString standard = QStandardPaths::writableLocation(location(standardFolder_)); isFolder(standard)) return standard;
    return QDir::homePath();
}

void FileChooser::open() {
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    auto* dialog = new QFileDialog(nullptr, title_, startFolder());
    dialog_ = dialog;
    dialog->setNameFilters(nameFilters_);
    dialog->setDefaultSuffix(defaultSuffix_);
    dialog->setFileMode(fileMode_ == OpenFiles ? QFileDialog::ExistingFiles
                        : fileMode_ == SaveFile ? QFileDialog::AnyFile
                                                : QFileDialog::ExistingFile);
    dialog->setAcceptMode(fileMode_ == SaveFile ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (fileMode_ == SaveFile && !selectedFile().isEmpty()) dialog->selectFile(QFileInfo(selectedFile().toLocalFile()).fileName());
    dialog->setWindowModality(Qt::WindowModal);
    // The dialog is a widget and the views are Quick windows: it is tied to the view's window
    // through its native window, which a desktop's own dialog also follows.
    dialog->winId();
    host_ = hostWindow(parent());
    if (host_ && dialog->windowHandle()) dialog->windowHandle()->setTransientParent(host_);
    connect(dialog, &QDialog::finished, this, &FileChooser::finish);
    dialog->open();
    emit visibleChanged();
}

void FileChooser::finish(int result) {
    QFileDialog* dialog = dialog_.data();
    if (!dialog) return;
    if (result == QDialog::Accepted) {
        selectedFiles_ = dialog->selectedUrls();
        emit selectionChanged();
    }
    // Each opening makes its dialog afresh: the folder and filters follow the view's values.
    dialog_ = nullptr;
    dialog->deleteLater();
    // Without a window manager to do it, the view's window would keep no keyboard focus: Escape
    // and Return must reach the sheet the dialog was opened from.
    if (host_) host_->requestActivate();
    emit visibleChanged();
    if (result == QDialog::Accepted) emit accepted();
    else emit rejected();
}

void FileChooser::close() {
    if (dialog_) dialog_->close();
}

void FileChooser::reject() {
    if (dialog_) dialog_->reject();
}

}  // namespace velmora::ui
