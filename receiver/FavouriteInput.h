#pragma once
// Well-known sources (Spotify, AirPlay, Apple TV, ...) and how a receiver input is recognised
// as one: by its id, or else by its receiver text.

#include "receiver/NameText.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tw {

struct FavouriteInput {
    QString label;     // display name
    QString symbol;    // symbol image shown for it
    QStringList ids;   // receiver input ids that are this source, tried in order
    QStringList names; // normalised receiver texts (normalizedName) that mark an input as it

    // The receiver input that is this favourite: an id match wins over a text match.
    std::optional<QString> matchingInput(const QStringList &inputIDs,
                                         const std::optional<NameText> &nameText) const;

    // Spotify, AirPlay, Apple TV, PS5, TV, Tuner, Phono, in this order.
    static const QList<FavouriteInput> &builtIn();

    friend bool operator==(const FavouriteInput &, const FavouriteInput &) = default;
};

struct FavouriteSoundProgram {
    QString label;
    QString programID;

    // Straight, Cellar Club, Roxy Theatre, Sci-Fi, in this order.
    static const QList<FavouriteSoundProgram> &builtIn();

    friend bool operator==(const FavouriteSoundProgram &, const FavouriteSoundProgram &) = default;
};

// Lower-cased words of letters and numbers joined by single spaces ("Apple TV" -> "apple tv").
QString normalizedName(const QString &text);

} // namespace tw
