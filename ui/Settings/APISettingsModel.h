#pragma once
// The "API" section's state over the APIController: the token row's two flags (shown in clear,
// copied), the texts the section draws and the operations its controls start. While the token
// is hidden nothing here hands it out but copyToken().
#include "automation/APIController.h"

#include <QObject>
#include <QString>

#include <optional>

namespace tw {

inline constexpr auto kAPIHelpText =
    "Callers send \u201cAuthorization: Bearer <token>\u201d. Regenerating stops the old token at once. "
    "Turn off Localhost only to reach the API from another machine, such as Home Assistant.";

class APISettingsModel : public QObject {
    Q_OBJECT
public:
    enum class Tone { green, red, secondary };

    explicit APISettingsModel(APIController &api, QObject *parent = nullptr);

    APIController &api() const { return api_; }
    bool showToken() const { return showToken_; }
    bool copied() const { return copied_; }

    // Twelve bullets while hidden; the token (or "—" without one) while shown.
    QString tokenText() const;
    QString showTitle() const;
    QString copyTitle() const;
    bool canCopy() const;
    QString statusSymbol() const;
    Tone statusTone() const;
    // The port as the field shows it: the locale's digits, never grouped.
    QString portText() const;
    // A whole number that fits an int (sign allowed, no grouping), or nothing.
    static std::optional<int> parsePort(const QString &text);

    // The section came on screen (loads the token) or left it; the toggles apply only while shown.
    void setShown(bool shown);
    // The field's text committed: stored when it is a whole number; false when it is not.
    bool commitPort(const QString &text);
    // Return in the port field: the commit, then an apply.
    void submitPort(const QString &text);
    void toggleShowToken();
    // Puts the token on the clipboard (nothing without a token).
    void copyToken();
    void regenerateToken();

Q_SIGNALS:
    void changed();

private:
    void startApply();

    APIController &api_;
    bool showToken_ = false;
    bool copied_ = false;
    bool shown_ = false;
};

} // namespace tw
