#include "ReceiverAPI/FileSceneStore.h"

#include "platform/StandardPaths.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

#include <algorithm>

namespace tw {

namespace {

QList<ReceiverScene> decodeSceneFile(const QByteArray &bytes)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw SceneStoreError(QStringLiteral("The scene file is not valid JSON: %1 at offset %2.")
                                  .arg(parseError.errorString())
                                  .arg(parseError.offset));
    if (!document.isArray())
        throw SceneStoreError(QStringLiteral("The scene file does not hold a JSON array of scenes."));
    QList<ReceiverScene> scenes;
    const QJsonArray array = document.array();
    scenes.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString problem;
        auto scene = ReceiverScene::fromJson(array.at(i), &problem);
        if (!scene)
            throw SceneStoreError(
                QStringLiteral("The scene file holds an invalid scene at position %1: %2").arg(i + 1).arg(problem));
        scenes.append(std::move(*scene));
    }
    return scenes;
}

QByteArray encodeSceneFile(const QList<ReceiverScene> &scenes)
{
    QJsonArray array;
    for (const ReceiverScene &scene : scenes)
        array.append(scene.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

void sortByName(QList<ReceiverScene> &scenes)
{
    QCollator collator; // the user's current locale
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(scenes.begin(), scenes.end(), [&collator](const ReceiverScene &a, const ReceiverScene &b) {
        return collator.compare(a.name, b.name) < 0;
    });
}

} // namespace

FileSceneStore::FileSceneStore(QString filePath) : filePath_(std::move(filePath)) {}

FileSceneStore::FileSceneStore() : FileSceneStore(defaultFilePath()) {}

QString FileSceneStore::defaultFilePath(const QString &fileName)
{
    const QString dataFolder = xdgDataHome();
    if (const std::optional<QString> failure = makeUserFolders(dataFolder))
        throw SceneStoreError(QStringLiteral("The user data folder could not be created: %1").arg(*failure));
    return QDir(dataFolder).filePath(kFolderName + QLatin1Char('/') + fileName);
}

QList<ReceiverScene> FileSceneStore::load()
{
    std::lock_guard lock(mutex_);
    return loadLocked();
}

void FileSceneStore::write(QList<ReceiverScene> scenes)
{
    std::lock_guard lock(mutex_);
    writeLocked(std::move(scenes));
}

QList<ReceiverScene> FileSceneStore::loadLocked()
{
    const FileStamp stamp = fileStamp(filePath_);
    if (cache_ && stamp == cacheStamp_)
        return *cache_;
    if (!stamp.exists) {
        cache_ = QList<ReceiverScene>{};
        cacheStamp_ = stamp;
        return *cache_;
    }
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly)) {
        cache_.reset();
        throw SceneStoreError(QStringLiteral("The scene file could not be read: %1").arg(file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        cache_.reset();
        throw SceneStoreError(QStringLiteral("The scene file could not be read: %1").arg(file.errorString()));
    }
    try {
        cache_ = decodeSceneFile(bytes);
    } catch (const SceneStoreError &) {
        cache_.reset();
        throw;
    }
    cacheStamp_ = stamp;
    return *cache_;
}

void FileSceneStore::writeLocked(QList<ReceiverScene> scenes)
{
    sortByName(scenes);
    if (const std::optional<QString> failure = makeUserFolders(QFileInfo(filePath_).absolutePath()))
        throw SceneStoreError(QStringLiteral("The scene folder could not be created: %1").arg(*failure));
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly))
        throw SceneStoreError(QStringLiteral("The scene file could not be written: %1").arg(file.errorString()));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = encodeSceneFile(scenes);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw SceneStoreError(QStringLiteral("The scene file could not be written: %1").arg(file.errorString()));
    cache_ = std::move(scenes);
    cacheStamp_ = fileStamp(filePath_);
    notifyChanged();
}

QList<ReceiverScene> FileSceneStore::listNow()
{
    std::lock_guard lock(mutex_);
    return loadLocked();
}

std::optional<ReceiverScene> FileSceneStore::sceneNow(const QString &name)
{
    std::lock_guard lock(mutex_);
    for (const ReceiverScene &scene : loadLocked())
        if (namesMatch(scene.name, name))
            return scene;
    return std::nullopt;
}

bool FileSceneStore::saveNow(const ReceiverScene &scene)
{
    std::lock_guard lock(mutex_);
    QList<ReceiverScene> scenes = loadLocked();
    const auto existing = std::find_if(scenes.begin(), scenes.end(),
                                       [&scene](const ReceiverScene &s) { return namesMatch(s.name, scene.name); });
    const bool added = existing == scenes.end();
    if (added)
        scenes.append(scene);
    else
        *existing = scene;
    writeLocked(std::move(scenes));
    return added;
}

bool FileSceneStore::removeNow(const QString &name)
{
    std::lock_guard lock(mutex_);
    QList<ReceiverScene> scenes = loadLocked();
    const qsizetype removed = scenes.removeIf([&name](const ReceiverScene &s) { return namesMatch(s.name, name); });
    if (removed == 0)
        return false;
    writeLocked(std::move(scenes));
    return true;
}

QCoro::Task<QList<ReceiverScene>> FileSceneStore::list()
{
    co_return listNow();
}

QCoro::Task<std::optional<ReceiverScene>> FileSceneStore::scene(QString name)
{
    co_return sceneNow(name);
}

QCoro::Task<bool> FileSceneStore::save(ReceiverScene scene)
{
    co_return saveNow(scene);
}

QCoro::Task<bool> FileSceneStore::remove(QString name)
{
    co_return removeNow(name);
}

} // namespace tw
