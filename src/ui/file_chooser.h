#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

class QFileDialog;

namespace velmora::ui {

// The one file chooser of every view: the desktop's own dialog where the platform theme offers
// one (a desktop portal, GTK or Plasma), otherwise Qt's full dialog with its places list and
// path field. It opens in the folder asked for when that folder exists, else in the standard
// folder named, never in the program's working folder.
class FileChooser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QStringList nameFilters READ nameFilters WRITE setNameFilters NOTIFY nameFiltersChanged)
    Q_PROPERTY(FileMode fileMode READ fileMode WRITE setFileMode NOTIFY fileModeChanged)
    Q_PROPERTY(StandardFolder standardFolder READ standardFolder WRITE setStandardFolder NOTIFY folderChanged)
    Q_PROPERTY(QUrl currentFolder READ currentFolder WRITE setCurrentFolder NOTIFY folderChanged)
    Q_PROPERTY(QString defaultSuffix READ defaultSuffix WRITE setDefaultSuffix NOTIFY defaultSuffixChanged)
    Q_PROPERTY(QUrl selectedFile READ selectedFile WRITE setSelectedFile NOTIFY selectionChanged)
    Q_PROPERTY(QList<QUrl> selectedFiles READ selectedFiles NOTIFY selectionChanged)
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)

public:
    enum FileMode { OpenFile, OpenFiles, SaveFile };
    Q_ENUM(FileMode)
    enum StandardFolder { Home, Downloads, Documents, Pictures };
    Q_ENUM(StandardFolder)

    explicit FileChooser(QObject* parent = nullptr);
    ~FileChooser() override;

    QString title() const { return title_; }
    void setTitle(const QString& value);
    QStringList nameFilters() const { return nameFilters_; }
    void setNameFilters(const QStringList& value);
    FileMode fileMode() const { return fileMode_; }
    void setFileMode(FileMode value);
    StandardFolder standardFolder() const { return standardFolder_; }
    void setStandardFolder(StandardFolder value);
    QUrl currentFolder() const { return currentFolder_; }
    void setCurrentFolder(const QUrl& value);
    QString defaultSuffix() const { return defaultSuffix_; }
    void setDefaultSuffix(const QString& value);
    QUrl selectedFile() const { return selectedFiles_.isEmpty() ? QUrl() : selectedFiles_.first(); }
    void setSelectedFile(const QUrl& value);
    QList<QUrl> selectedFiles() const { return selectedFiles_; }
    bool isVisible() const;

    // The folder the dialog opens in: the folder asked for when it is an existing folder, else
    // the standard folder when it exists, else the home folder.
    QString startFolder() const;

    Q_INVOKABLE void open();
    Q_INVOKABLE void close();
    Q_INVOKABLE void reject();

signals:
    void titleChanged();
    void nameFiltersChanged();
    void fileModeChanged();
    void folderChanged();
    void defaultSuffixChanged();
    void selectionChanged();
    void visibleChanged();
    void accepted();
    void rejected();

private:
    void finish(int result);

    QString title_;
    QStringList nameFilters_;
    FileMode fileMode_ = OpenFile;
    StandardFolder standardFolder_ = Home;
    QUrl currentFolder_;
    QString defaultSuffix_;
    QList<QUrl> selectedFiles_;
    QPointer<QFileDialog> dialog_;
    // The view's window, which takes the keyboard back when the dialog closes.
    QPointer<QWindow> host_;
};

}  // namespace velmora::ui
