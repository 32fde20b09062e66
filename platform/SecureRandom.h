#pragma once
// Bytes from the system's cryptographically secure random generator.

#include <QByteArray>

#include <stdexcept>

namespace tw {

// Thrown when the generator cannot deliver; `status` is the generator's result code.
class SecureRandomError : public std::runtime_error {
public:
    SecureRandomError(int status, const std::string &what) : std::runtime_error(what), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// Returns count random bytes; throws SecureRandomError when the generator fails.
QByteArray secureRandomBytes(int count);

// Frees the crypto library's state of the calling thread (its random generator and the like).
// A job on a pooled worker thread that used the crypto library calls it when it is done: the
// library does not always free that state when such a thread ends.
void releaseThreadCryptoState();

} // namespace tw
