// libsecret's headers come first: GLib uses identifiers that Qt defines as macros.
#include <libsecret/secret.h>

#include "platform/Keychain.h"

#include <memory>
#include <utility>

namespace tw::keychain {

namespace {

// The cancellable of the Scope this thread is in (none outside one).
thread_local GCancellable *tCancellable = nullptr;

// Items are matched by their two attributes only, so that tools such as secret-tool find them.
const SecretSchema *tokenSchema()
{
    // Built once, on first use. The struct starts zeroed, so the first unused attribute entry has
    // a null name, which is what ends the list for libsecret.
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "com.plomet.Tonewick.Secret";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0].name = "service";
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        s.attributes[1].name = "account";
        s.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &schema;
}

struct GErrorFree {
    void operator()(GError *e) const { g_error_free(e); }
};
struct HashTableUnref {
    void operator()(GHashTable *t) const { g_hash_table_unref(t); }
};
struct ValueUnref {
    void operator()(SecretValue *v) const { secret_value_unref(v); }
};
struct ServiceUnref {
    void operator()(SecretService *s) const { g_object_unref(s); }
};
using ServicePtr = std::unique_ptr<SecretService, ServiceUnref>;
// Owns the list and one reference to each item in it. Moving leaves null behind, so the items are
// released once; freeing a null list does nothing, which makes an empty result valid.
struct ItemList {
    GList *list = nullptr;
    ItemList() = default;
    ItemList(ItemList &&other) noexcept : list(std::exchange(other.list, nullptr)) {}
    ItemList(const ItemList &) = delete;
    ItemList &operator=(const ItemList &) = delete;
    ItemList &operator=(ItemList &&) = delete;
    ~ItemList() { g_list_free_full(list, g_object_unref); }
};

// Takes ownership of the error and frees it while the throw unwinds, after its message has been
// copied into the text. A null error is accepted and leaves the context alone as the text.
[[noreturn]] void fail(GError *error, const char *context)
{
    std::unique_ptr<GError, GErrorFree> owned(error);
    // Keeps the promise that a status is never 0: code 2 stays 2, while code 0 or no error at all
    // becomes -1.
    const int status = error && error->code != 0 ? error->code : -1;
    QString text = QString::fromUtf8(context);
    if (error && error->message)
        text += QStringLiteral(": ") + QString::fromUtf8(error->message);
    throw Failure(status, text);
}

// The process's shared connection to the Secret Service (a new reference to it).
ServicePtr service()
{
    GError *error = nullptr;
    SecretService *svc = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, tCancellable, &error);
    if (!svc)
        fail(error, "No Secret Service is available");
    return ServicePtr(svc);
}

std::unique_ptr<GHashTable, HashTableUnref> attributes(const QString &service, const QString &account)
{
    // These need names: the pointers passed below must stay valid until libsecret has copied the
    // strings into the table. The closing null ends the variable argument list.
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    return std::unique_ptr<GHashTable, HashTableUnref>(secret_attributes_build(
        tokenSchema(), "service", s.constData(), "account", a.constData(), nullptr));
}

// Returns at most one item, because SECRET_SEARCH_ALL is not among the flags; callers therefore
// look at the head of the list alone. Unlocking may prompt the user, so the call can block for as
// long as that takes.
ItemList search(SecretService *svc, const QString &serviceName, const QString &account, bool loadSecrets)
{
    auto attrs = attributes(serviceName, account);
    int flags = SECRET_SEARCH_UNLOCK;
    if (loadSecrets)
        flags |= SECRET_SEARCH_LOAD_SECRETS;
    GError *error = nullptr;
    ItemList items;
    items.list = secret_service_search_sync(svc, tokenSchema(), attrs.get(),
                                            static_cast<SecretSearchFlags>(flags), tCancellable, &error);
    // A null list is also the normal answer when nothing matches, so the error alone tells a
    // failed search from an empty one.
    if (error)
        fail(error, "The Secret Service could not search its items");
    return items;
}

std::unique_ptr<SecretValue, ValueUnref> makeValue(const QByteArray &secret)
{
    // Passing the length keeps zero bytes inside the secret; libsecret makes its own copy of the
    // data.
    return std::unique_ptr<SecretValue, ValueUnref>(
        secret_value_new(secret.constData(), secret.size(), "text/plain"));
}

} // namespace

Cancellation::Cancellation() : cancellable_(g_cancellable_new()) {}

Cancellation::~Cancellation()
{
    g_object_unref(static_cast<GCancellable *>(cancellable_));
}

// The cancelled state lasts: an operation that starts later under the same Cancellation fails as
// well.
void Cancellation::cancel()
{
    g_cancellable_cancel(static_cast<GCancellable *>(cancellable_));
}

// Remembers the thread's previous cancellable so that nested scopes restore it. Only a raw pointer
// is stored, so the Cancellation must outlive the Scope, and scopes must end in reverse order on
// the thread that opened them.
Cancellation::Scope::Scope(const Cancellation &cancellation)
    : previous_(std::exchange(tCancellable, static_cast<GCancellable *>(cancellation.cancellable_)))
{
}

Cancellation::Scope::~Scope()
{
    tCancellable = static_cast<GCancellable *>(previous_);
}

// The base class is initialised first, so it reads the message before message_ moves it away.
Failure::Failure(int status, QString message)
    : std::runtime_error(message.toStdString()), status_(status), message_(std::move(message))
{
}

std::optional<QByteArray> find(const QString &serviceName, const QString &account)
{
    ServicePtr svc = service();
    ItemList items = search(svc.get(), serviceName, account, true);
    if (!items.list)
        return std::nullopt;
    auto *item = static_cast<SecretItem *>(items.list->data);
    std::unique_ptr<SecretValue, ValueUnref> value(secret_item_get_secret(item));
    // The item exists but carries no secret. Throwing keeps this apart from nullopt, which would
    // make a caller believe that nothing is stored.
    if (!value)
        throw Failure(-1, QStringLiteral("The Secret Service did not hand out the secret (is the keyring locked?)"));
    gsize length = 0;
    const gchar *data = secret_value_get(value.get(), &length);
    // Copies by length, so zero bytes survive, and does so before the value's reference is dropped
    // on return.
    return QByteArray(data, static_cast<qsizetype>(length));
}

// The search leaves secrets unloaded, since the old one is about to be replaced.
bool update(const QString &serviceName, const QString &account, const QByteArray &secret)
{
    ServicePtr svc = service();
    ItemList items = search(svc.get(), serviceName, account, false);
    if (!items.list)
        return false;
    auto value = makeValue(secret);
    GError *error = nullptr;
    if (!secret_item_set_secret_sync(static_cast<SecretItem *>(items.list->data), value.get(), tCancellable, &error))
        fail(error, "The Secret Service could not update the item");
    return true;
}

void add(const QString &serviceName, const QString &account, const QString &label, const QByteArray &secret)
{
    ServicePtr svc = service();
    auto attrs = attributes(serviceName, account);
    auto value = makeValue(secret);
    GError *error = nullptr;
    const QByteArray labelText = label.toUtf8();
    // libsecret updates an item in the collection that already has these attributes, label
    // included, instead of adding a second one.
    if (!secret_service_store_sync(svc.get(), tokenSchema(), attrs.get(), SECRET_COLLECTION_DEFAULT,
                                   labelText.constData(), value.get(), tCancellable, &error))
        fail(error, "The Secret Service could not store the item");
}

bool remove(const QString &serviceName, const QString &account)
{
    ServicePtr svc = service();
    auto attrs = attributes(serviceName, account);
    GError *error = nullptr;
    const gboolean removed = secret_service_clear_sync(svc.get(), tokenSchema(), attrs.get(), tCancellable, &error);
    // A false result without an error means that nothing matched, so the error is tested and not
    // the result.
    if (error)
        fail(error, "The Secret Service could not remove the item");
    return removed;
}

} // namespace tw::keychain
